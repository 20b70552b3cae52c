// Finds a resource in a PE file (a built setup program) without Windows:
// the container tool reads the payload straight out of the executable.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct PeResourceSpan {
  size_t Offset;  // in the file
  size_t Size;
  uint16_t Language;
};

// True when `file` starts like a PE image ("MZ").
bool LooksLikePeFile(const std::vector<uint8_t>& file);

// Looks up the resource of type `typeName` (compared without regard to
// ASCII case) and numeric id `id`; of its languages, `language` if present,
// else the first. Every read is checked against the file's size.
bool FindPeResource(const std::vector<uint8_t>& file, const std::u16string& typeName, uint16_t id,
                    uint16_t language, PeResourceSpan* span, std::string* error);
