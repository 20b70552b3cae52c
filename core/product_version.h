// A product's version as the manifest's [product] table gives it and the
// uninstall entry's DisplayVersion shows it: 1 to 4 numbers from 0 to 65535
// separated by dots. An upgrade compares the installed version with its own.
#pragma once

#include <stdint.h>

#include "text.h"

constexpr size_t kVersionNumbers = 4;

struct ProductVersion {
  uint16_t Numbers[kVersionNumbers];  // those not written are 0
  uint32_t Count;                     // how many were written, 1 to 4
};

// Reads `text` whole: false for anything but 1 to 4 numbers of 1 to 5
// digits, each at most 65535, separated by single dots (no sign, no space,
// no dot at either end).
bool ParseProductVersion(const TextUnit* text, ProductVersion* version);

// Number by number, the first that differs deciding; a number not written
// counts as 0, so 2.0 and 2.0.0.0 are the same version. Below 0 when `a` is
// older, 0 when the same, above 0 when newer.
int CompareProductVersions(const ProductVersion& a, const ProductVersion& b);
