// The capacities of the product's settings and of the user's choices, in
// UTF-16 units, terminator included: what the pages, the switches, the
// manifest's checks and the profile all hold a text to.
#pragma once

#include <stddef.h>

constexpr size_t kProductNameUnits = 200;
constexpr size_t kGroupNameUnits = 200;
constexpr size_t kProgramFileUnits = 100;
constexpr size_t kInstallDirUnits = 256;
constexpr size_t kProgramsDirUnits = 260;  // MAX_PATH
constexpr size_t kStartMenuDirUnits = 256;
constexpr size_t kRuntimeLibraryCount = 3;
// The rest of the product's settings (the manifest's [product] table).
constexpr size_t kSetupTitleUnits = 100;
constexpr size_t kDefaultFolderTailUnits = kInstallDirUnits - 3;  // after the drive "X:\"
constexpr size_t kUrlSchemeUnits = 64;
constexpr size_t kVersionUnits = 24;  // four numbers up to 65535 and their dots
constexpr size_t kPublisherUnits = 200;
constexpr size_t kWebAddressUnits = 260;
constexpr size_t kRuntimeArgumentsUnits = 100;
