/*
 * Holds the paths as byte strings in memory and converts them to and from QString only at the
 * settings. Loading replaces the whole list and saving rewrites every slot, so an added or removed
 * path reaches the settings only through vSave.
 */
#include "ui/CRecentFileList.h"

#include <QSettings>
#include <algorithm>

#include "ui/CTextCodec.h"

namespace {

constexpr const char* kSection = "Recent File List";

QString qstrKey(std::size_t nIndex) { return QStringLiteral("File%1").arg(nIndex + 1); }

}  // namespace

void CRecentFileList::vAdd(const std::string& strPath) {
  if (strPath.empty() || m_nMaxEntries == 0) return;
  // Removing first means a path already listed pushes nothing out: with room for three, adding C
  // to A, B, C gives C, A, B, while adding D drops C.
  vRemove(strPath);
  m_vecPaths.insert(m_vecPaths.begin(), strPath);
  if (m_vecPaths.size() > m_nMaxEntries) m_vecPaths.resize(m_nMaxEntries);
}

void CRecentFileList::vRemove(const std::string& strPath) {
  m_vecPaths.erase(std::remove(m_vecPaths.begin(), m_vecPaths.end(), strPath), m_vecPaths.end());
}

void CRecentFileList::vLoad(QSettings& settings) {
  m_vecPaths.clear();
  settings.beginGroup(QString::fromLatin1(kSection));
  for (std::size_t i = 0; i < m_nMaxEntries; ++i) {
    const QString qstrPath = settings.value(qstrKey(i)).toString();
    // Gaps close up: File1 and File3 load as two entries, which vSave writes as File1 and File2.
    if (qstrPath.isEmpty()) continue;
    const std::string strPath = strFromPath(qstrPath);
    if (std::find(m_vecPaths.begin(), m_vecPaths.end(), strPath) == m_vecPaths.end()) {
      m_vecPaths.push_back(strPath);
    }
  }
  settings.endGroup();
}

void CRecentFileList::vSave(QSettings& settings) const {
  settings.beginGroup(QString::fromLatin1(kSection));
  for (std::size_t i = 0; i < m_nMaxEntries; ++i) {
    if (i < m_vecPaths.size()) {
      settings.setValue(qstrKey(i), qstrFromPath(m_vecPaths[i]));
    } else {
      // Clears slots left over from a longer list, which would otherwise come back on the next
      // load.
      settings.remove(qstrKey(i));
    }
  }
  settings.endGroup();
}
