// The product's settings, one row each, the one list the manifest reader
// (taviro-pack), the header it writes and the setup program's profile are
// made from. A row: the profile's field, the [product] key, the header's
// macro, the capacity in UTF-16 units (terminator included), whether the
// manifest must give it, and taviro-pack's check of its kind (a name only
// the host tool's expansion uses).
#pragma once

#include "capacities.h"

// clang-format off
#define TAVIRO_PRODUCT_TEXTS(X)                                                                 \
  X(ProductName,           "name",                    TAVIRO_PRODUCT_NAME,            kProductNameUnits,       true,  FileNameCheck)    \
  X(ProductVersion,        "version",                 TAVIRO_PRODUCT_VERSION,         kVersionUnits,           true,  VersionCheck)     \
  X(Publisher,             "publisher",               TAVIRO_PUBLISHER,               kPublisherUnits,         true,  AnyText)          \
  X(WebAddress,            "web",                     TAVIRO_WEB_ADDRESS,             kWebAddressUnits,        false, WebAddressCheck)  \
  X(SetupTitle,            "title",                   TAVIRO_SETUP_TITLE,             kSetupTitleUnits,        true,  AnyText)          \
  X(DefaultFolderTail,     "default_folder",          TAVIRO_DEFAULT_FOLDER,          kDefaultFolderTailUnits, true,  FolderTailCheck)  \
  X(DefaultGroupName,      "default_group",           TAVIRO_DEFAULT_GROUP,           kGroupNameUnits,         true,  GroupCheck)       \
  X(MainProgramFile,       "main_program",            TAVIRO_MAIN_PROGRAM,            kProgramFileUnits,       true,  FileNameCheck)    \
  X(UninstallerFile,       "uninstaller",             TAVIRO_UNINSTALLER,             kProgramFileUnits,       true,  FileNameCheck)    \
  X(UrlScheme,             "url_scheme",              TAVIRO_URL_SCHEME,              kUrlSchemeUnits,         false, SchemeCheck)      \
  X(RuntimeInstallerFile,  "runtime_installer",       TAVIRO_RUNTIME_INSTALLER,       kProgramFileUnits,       false, OptionalFileName) \
  X(RuntimeQuietArguments, "runtime_quiet_arguments", TAVIRO_RUNTIME_QUIET_ARGUMENTS, kRuntimeArgumentsUnits,  false, AnyText)
// clang-format on

// The runtime libraries (up to kRuntimeLibraryCount, key "runtime_libraries")
// and the files of the resource script (licence, icons) are lists and paths
// of their own, read where they are used.
