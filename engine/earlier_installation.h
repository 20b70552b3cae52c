// The earlier installation of this product, as its uninstall entry records
// it: what an upgrade proposes instead of the defaults.
#pragma once

#include "setup_profile.h"
#include "text.h"

struct EarlierInstallation {
  bool HasFolder;  // InstallDir holds the folder, as NormalizeInstallDir takes it
  bool HasGroup;   // GroupName holds a valid Start-menu group
  TextUnit InstallDir[kInstallDirUnits];
  TextUnit GroupName[kGroupNameUnits];
};

// Reads InstallLocation and the Start-menu group from the product's
// uninstall entry. A missing entry, a value that is missing, not a string,
// too long, or not a folder or group the pages would take leaves its part
// out.
void ReadEarlierInstallation(EarlierInstallation* earlier);
