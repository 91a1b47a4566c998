/*
 * Reads and writes the two engine limits through QSettings, with the range enforced on both ways:
 * writing clamps a value, while reading swaps an unusable one for the default.
 */
#include "ui/CEngineLimitsSettings.h"

#include <QSettings>
#include <algorithm>

#include "analyzer/cxAnalyzer.h"
#include "ui/CCommands.h"

namespace {

QSettings settings() {
  // QSettings can be neither copied nor moved; the returned temporary is built directly in the
  // caller's variable.
  return QSettings(QString::fromLatin1(kSettingsOrganisation),
                   QString::fromLatin1(kSettingsApplication));
}

std::int64_t nStored(const QSettings& store, const char* pszKey, std::int64_t nMin,
                     std::int64_t nMax, std::int64_t nDefault) {
  bool bNumber = false;
  // A missing key yields an invalid QVariant, which clears bNumber just as unreadable text does.
  const qlonglong nValue = store.value(QString::fromLatin1(pszKey)).toLongLong(&bNumber);
  // Not clamped here: a stored step count of 0 reads as nDefault, not as 1.
  if (!bNumber || nValue < nMin || nValue > nMax) return nDefault;
  return nValue;
}

}  // namespace

CEvaluationOptions limitsFromSettings() {
  const QSettings store = settings();
  CEvaluationOptions options;
  options.nMaxSteps = nStored(store, kSettingMaxSteps, kMinMaxSteps, kMaxMaxSteps,
                              cxAnalyzer::kDefaultMaxSteps);
  // A stored depth that passes the check is at most 1000000, so it fits into 32 bits.
  options.nMaxDepth = static_cast<std::int32_t>(
      nStored(store, kSettingMaxDepth, kMinMaxDepth, kMaxMaxDepth, cxAnalyzer::kDefaultMaxDepth));
  return options;
}

void vStoreEngineLimits(std::int64_t nMaxSteps, std::int32_t nMaxDepth) {
  QSettings store = settings();
  // For example, 0 steps are stored as 1.
  store.setValue(QString::fromLatin1(kSettingMaxSteps),
                 static_cast<qlonglong>(std::clamp(nMaxSteps, kMinMaxSteps, kMaxMaxSteps)));
  store.setValue(QString::fromLatin1(kSettingMaxDepth),
                 std::clamp(nMaxDepth, kMinMaxDepth, kMaxMaxDepth));
}
