// Reading the product's uninstall entry back for an upgrade.
#include <windows.h>

#include "earlier_installation.h"
#include "install_choices.h"
#include "integration.h"

namespace {

// A string value whole into `dest`, its terminator ensured; false when it
// is missing, of another type or does not fit.
bool ReadString(HKEY key, const TextUnit* name, TextUnit* dest, size_t capacity) {
  DWORD type = 0, bytes = static_cast<DWORD>((capacity - 1) * sizeof(TextUnit));
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(dest), &bytes) !=
          ERROR_SUCCESS ||
      type != REG_SZ || bytes % sizeof(TextUnit) != 0)
    return false;
  dest[bytes / sizeof(TextUnit)] = 0;  // the stored data may lack its NUL
  return true;
}

}  // namespace

void ReadEarlierInstallation(EarlierInstallation* earlier) {
  earlier->HasFolder = earlier->HasGroup = earlier->HasVersion = false;
  earlier->InstallDir[0] = earlier->GroupName[0] = earlier->VersionText[0] = 0;
  TextUnit keyPath[kUninstallKeyUnits];
  HKEY key = nullptr;
  if (!UninstallEntryKey(keyPath) ||
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return;
  TextUnit folder[kInstallDirUnits];
  earlier->HasFolder = ReadString(key, L"InstallLocation", folder, kInstallDirUnits) &&
                       NormalizeInstallDir(folder, earlier->InstallDir);
  TextUnit group[kGroupNameUnits];
  earlier->HasGroup = ReadString(key, kStartMenuGroupValue, group, kGroupNameUnits) &&
                      IsValidGroupName(group) && TextCopy(earlier->GroupName, group);
  earlier->HasVersion =
      ReadString(key, L"DisplayVersion", earlier->VersionText, kVersionUnits) &&
      ParseProductVersion(earlier->VersionText, &earlier->Version);
  if (!earlier->HasVersion) earlier->VersionText[0] = 0;
  RegCloseKey(key);
}

bool EarlierVersionIsNewer(const EarlierInstallation& earlier) {
  ProductVersion own;
  return earlier.HasVersion && ParseProductVersion(gSetupProfile.ProductVersion, &own) &&
         CompareProductVersions(earlier.Version, own) > 0;
}
