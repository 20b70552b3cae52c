// The TOML manifest that lists a product's files, in container order.
//
//   [[file]]
//   source = "build/Quelmar.exe"   # relative to the manifest; required
//   name = "Quelmar.exe"           # default: the source's file name
//   location = "1"                 # LocationCode text, stored verbatim
//   subfolder = "bin"
//   register = "true"              # flag texts, stored verbatim
//   hidden = ""
#pragma once

#include <string>
#include <vector>

#include "payload_format.h"
#include "payload_writer.h"

struct ManifestEntry {
  PayloadFile File;
  std::string SourcePath;  // as resolved against the manifest's folder
};

// Reads the manifest and every source file it names. On error, `error`
// says what is wrong, starting with "MANIFEST:LINE:" where a line is known.
// A name or subfolder that is not plain (see payload_format.h) is refused.
bool LoadManifest(const std::string& manifestPath, std::vector<ManifestEntry>* entries,
                  std::string* error);

// Loads the manifest's files into a writer and names the files it read
// (the manifest first) in `inputs`; on error names the line of the
// text that does not fit its field.
bool PackManifest(const std::string& manifestPath, std::vector<uint8_t>* container,
                  std::vector<std::string>* inputs, std::string* error);
