#include "document/CDocumentBase.h"

#include <algorithm>
#include <filesystem>

#include "document/CDocView.h"

bool CDocumentBase::OnNewDocument() {
  m_strPathName.clear();
  m_strTitle = "Untitled";
  SetModifiedFlag(false);
  return true;
}

bool CDocumentBase::OnOpenDocument(const std::string& strPath) {
  SetPathName(strPath);
  SetModifiedFlag(false);
  return true;
}

void CDocumentBase::SetPathName(const std::string& strPathName) {
  m_strPathName = strPathName;
  const std::string strName = std::filesystem::path(strPathName).filename().string();
  m_strTitle = strName.empty() ? strPathName : strName;
}

void CDocumentBase::vAddView(CDocView* pView) {
  if (pView == nullptr) return;
  if (std::find(m_vecViews.begin(), m_vecViews.end(), pView) != m_vecViews.end()) return;
  m_vecViews.push_back(pView);
}

void CDocumentBase::vRemoveView(CDocView* pView) {
  m_vecViews.erase(std::remove(m_vecViews.begin(), m_vecViews.end(), pView), m_vecViews.end());
}

void CDocumentBase::UpdateAllViews(std::int32_t nHint) {
  // A copy, because a view may attach or detach views, or send hints of its
  // own (a reparse refreshes every view), while it handles this one.
  const std::vector<CDocView*> vecViews = m_vecViews;
  for (CDocView* pView : vecViews) {
    if (std::find(m_vecViews.begin(), m_vecViews.end(), pView) == m_vecViews.end()) continue;
    pView->OnUpdate(nHint);
  }
}
