#pragma once
// The document services a desktop framework would otherwise provide: the
// file's path and title, the modified flag, and the views attached to the
// document, which learn of changes through numbered update hints.
//
// Views are borrowed: the document never deletes one, and a view must detach
// itself (vRemoveView) before it is destroyed.

#include <cstdint>
#include <string>
#include <vector>

class CDocView;

class CDocumentBase {
 public:
  CDocumentBase() = default;
  virtual ~CDocumentBase() = default;
  CDocumentBase(const CDocumentBase&) = delete;
  CDocumentBase& operator=(const CDocumentBase&) = delete;

  // The base steps of New and Open: forget the path (New) or take the given
  // one (Open), and clear the modified flag. Derived classes run them first.
  virtual bool OnNewDocument();
  virtual bool OnOpenDocument(const std::string& strPath);
  virtual bool OnSaveDocument(const std::string& strPath) = 0;

  virtual bool IsModified() const { return m_bModified; }
  virtual void SetModifiedFlag(bool bModified = true) { m_bModified = bModified; }

  // Empty for a document that has never been opened or saved.
  const std::string& GetPathName() const { return m_strPathName; }
  // Also sets the title to the path's file name.
  void SetPathName(const std::string& strPathName);
  // "Untitled" until the document has a path.
  const std::string& GetTitle() const { return m_strTitle; }
  void SetTitle(const std::string& strTitle) { m_strTitle = strTitle; }

  // Does not take ownership; attaching a view twice has no further effect.
  void vAddView(CDocView* pView);
  void vRemoveView(CDocView* pView);

  // Every attached view receives the hint, in the order of attachment.
  void UpdateAllViews(std::int32_t nHint);

 private:
  std::string m_strPathName;
  std::string m_strTitle = "Untitled";
  bool m_bModified = false;
  std::vector<CDocView*> m_vecViews;
};
