#pragma once
// A small modal dialog with read-only text about a piece of the compiled
// grammar or of an evaluation: a parse tree node, an atom, or the raw token
// stream. Each constructor composes the caption and the whole text at once
// (CPropertiesText.h); the dialog keeps no reference to the engine.

#include <QDialog>
#include <cstdint>
#include <string>

class cxCompiler;
class cxaParseItem;
class cxTokenList;
class QPlainTextEdit;
class QPushButton;
struct CPropertiesText;

class CDlgProperties : public QDialog {
  Q_OBJECT

 public:
  // A parse tree node: leaf or branch.
  CDlgProperties(const cxCompiler& engine, const cxaParseItem* pItem, QWidget* pParent = nullptr);
  // An atom of the atom table.
  CDlgProperties(const cxCompiler& engine, std::int32_t nAtom, QWidget* pParent = nullptr);
  // The token list of the last evaluation.
  CDlgProperties(const cxTokenList& tokens, QWidget* pParent = nullptr);

  // Bytes as the engine holds them, CR LF line ends.
  const std::string& strText() const { return m_strText; }
  const std::string& strCaption() const { return m_strCaption; }

 private:
  CDlgProperties(const CPropertiesText& texts, QWidget* pParent);
  void vCreateControls();

  std::string m_strText;
  std::string m_strCaption;
  QPlainTextEdit* m_pEdit = nullptr;  // control 1011
  QPushButton* m_pOk = nullptr;
};
