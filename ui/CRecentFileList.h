#pragma once
// The recent-file list of the File menu: most recent first, each path once,
// at most a fixed number of entries. Kept in the settings under "Recent File
// List" as File1, File2, ...

#include <cstddef>
#include <string>
#include <vector>

class QSettings;

class CRecentFileList {
 public:
  explicit CRecentFileList(std::size_t nMaxEntries) : m_nMaxEntries(nMaxEntries) {}

  // Puts the path first, removing an older entry of the same path.
  void vAdd(const std::string& strPath);
  void vRemove(const std::string& strPath);
  const std::vector<std::string>& entries() const { return m_vecPaths; }

  void vLoad(QSettings& settings);
  void vSave(QSettings& settings) const;

 private:
  std::size_t m_nMaxEntries;
  std::vector<std::string> m_vecPaths;
};
