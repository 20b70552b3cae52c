// What the manifest reader and the command line share: reading a whole
// file, and saying why a payload name is not plain.
#pragma once

#include <stdint.h>

#include <filesystem>
#include <vector>

#include "payload_format.h"

// The whole file; false when it cannot be opened or read.
bool ReadFileBytes(const std::filesystem::path& path, std::vector<uint8_t>* data);

// Why a name is not plain, for messages about manifests and containers.
const char* NameFaultText(PayloadNameFault fault);
