// The [product] table of a manifest: the settings compiled into the setup
// program built from it (its profile, the version resource, the footer,
// the licence and icons).
//
//   [product]
//   name = "Taviro"                        # shortcut names, uninstall entry
//   version = "2.0"                        # 1 to 4 numbers, each 0-65535
//   publisher = "ONDIX_soft"
//   web = "https://ondix.example/"         # optional; URLInfoAbout and footer
//   title = "Taviro安装程序"                # window title
//   default_folder = 'Program Files\ONDIX_soft\'
//   default_group = "Tavirov2.0"
//   main_program = "Quelmar.exe"           # a [[file]] at location 1, no subfolder
//   uninstaller = "UnInstall.exe"          # the same
//   url_scheme = "Ondix"                   # optional
//   runtime_installer = "vcredist_x86.exe" # optional; a [[file]] at location 0
//   runtime_libraries = ["msvcm90.dll"]    # optional; at most 3
//   runtime_quiet_arguments = "/q"         # optional
//   licence = "licence.rtf"                # relative to the manifest
//   shortcut_icon = "app.ico"              # optional, as are folder_icon and setup_icon
#pragma once

#include <stdint.h>

#include <filesystem>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "product_table.h"

struct ProductSettings {
  bool Present = false;
  std::string Where;  // "MANIFEST:LINE: " of the table
  // The texts, named as the setup program's profile names them.
#define TAVIRO_PRODUCT_SETTING(field, key, macro, units, required, check) std::u16string field;
  TAVIRO_PRODUCT_TEXTS(TAVIRO_PRODUCT_SETTING)
#undef TAVIRO_PRODUCT_SETTING
  std::vector<std::u16string> RuntimeLibraries;
  uint16_t VersionNumbers[4] = {};
  // Files of the resource script, resolved against the manifest's folder;
  // an empty icon is the setup program's own.
  std::string Licence, ShortcutIcon, FolderIcon, SetupIcon;
  // "MANIFEST:LINE: " of main_program, uninstaller, runtime_installer.
  std::string MainProgramWhere, UninstallerWhere, RuntimeInstallerWhere;
};

// Reads and checks the [product] table: every key known, the required ones
// there, every value of its kind and within its capacity, files readable.
// On error, `error` starts with "MANIFEST:LINE: ".
bool ReadProduct(const std::string& manifest, const std::filesystem::path& base,
                 const toml::table& table, ProductSettings* product, std::string* error);

// The files a setup program built from the product reads besides the
// payload (licence, icons): inputs of the build.
std::vector<std::string> ProductInputs(const ProductSettings& product);

// The header the setup program's profile and resource script include.
std::string ProductHeader(const ProductSettings& product, const std::string& manifestName);

// The footer's text: the web address without its scheme and trailing "/".
std::u16string FooterText(const std::u16string& webAddress);
