// The TOML manifest that lists a product's files, in container order.
//
//   [[file]]
//   source = "build/Quelmar.exe"   # relative to the manifest; required
//   name = "Quelmar.exe"           # default: the source's file name
//   location = "1"                 # LocationCode text, stored verbatim
//   subfolder = "bin"
//   register = "true"              # flag texts, stored verbatim; or true/false
//   hidden = ""
//
// and a [product] table (product.h) when a setup program is built from it.
#pragma once

#include <string>
#include <vector>

#include "payload_format.h"
#include "payload_writer.h"
#include "product.h"

struct ManifestEntry {
  PayloadFile File;
  std::string SourcePath;  // as resolved against the manifest's folder
  int32_t Location = 0;    // the LocationCode as read: 0, 1 or 2
  std::string Where;       // "MANIFEST:LINE: " of its [[file]]
  int Line = 0;
};

// Reads the manifest and every source file it names. On error, `error`
// says what is wrong, starting with "MANIFEST:LINE:" where a line is known.
// A name or subfolder that is not plain (see payload_format.h) is refused,
// so is an entry without a location or with one other than 0, 1 and 2, and
// two entries with one target. With a [product] table (in `product`), the
// files must hold its main program, uninstaller and runtime installer.
// `uninstaller`, when not empty, is the program the build supplies as the
// product's uninstaller: where no [[file]] is the uninstaller, it is packed
// as one (location 1, no subfolder, the [product]'s name for it) after the
// last file of location 1, so it is written with the product's files and
// before what runs at the end.
bool LoadManifest(const std::string& manifestPath, std::vector<ManifestEntry>* entries,
                  ProductSettings* product, std::string* error,
                  const std::string& uninstaller = std::string());

// Reads the manifest's [product] table alone (its files are not read): what
// the programs built for the product are compiled from. False, with the
// line, when it is missing or refused.
bool LoadProductTable(const std::string& manifestPath, ProductSettings* product,
                      std::string* error);

// Loads the manifest's files into a writer and names the files it read
// (the manifest first) in `inputs`; on error names the line of the
// text that does not fit its field. `uninstaller` as for LoadManifest.
bool PackManifest(const std::string& manifestPath, std::vector<uint8_t>* container,
                  ProductSettings* product, std::vector<std::string>* inputs, std::string* error,
                  const std::string& uninstaller = std::string());
