// The earlier installation of this product, as its uninstall entry records
// it: what an upgrade proposes instead of the defaults.
#pragma once

#include "product_version.h"
#include "setup_profile.h"
#include "text.h"

struct EarlierInstallation {
  bool HasFolder;  // InstallDir holds the folder, as NormalizeInstallDir takes it
  bool HasGroup;   // GroupName holds a valid Start-menu group
  bool HasVersion;  // Version holds DisplayVersion, read as a version
  TextUnit InstallDir[kInstallDirUnits];
  TextUnit GroupName[kGroupNameUnits];
  TextUnit VersionText[kVersionUnits];  // DisplayVersion as it was, when it fits
  ProductVersion Version;
};

// True when the earlier installation's version is newer than this setup
// program's: it is not overwritten. A version that cannot be read is not
// taken for a newer one.
bool EarlierVersionIsNewer(const EarlierInstallation& earlier);

// Reads InstallLocation, DisplayVersion and the Start-menu group from the product's
// uninstall entry. A missing entry, a value that is missing, not a string,
// too long, or not a folder or group the pages would take leaves its part
// out.
void ReadEarlierInstallation(EarlierInstallation* earlier);
