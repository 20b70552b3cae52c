// Reading and comparing product versions.
#include "product_version.h"

namespace {

// Reads dotted version text in one pass and compares versions as fixed arrays. Unwritten numbers
// are zeroed first, so comparison needs no look at Count.
constexpr size_t kVersionDigits = 5;  // 65535
constexpr uint32_t kVersionNumberMax = 65535;

}  // namespace

bool ParseProductVersion(const TextUnit* text, ProductVersion* version) {
  for (uint16_t& n : version->Numbers) n = 0;
  version->Count = 0;
  uint32_t number = 0;
  size_t digits = 0;
  for (const TextUnit* p = text;; ++p) {
    const TextUnit c = *p;
    if (c >= '0' && c <= '9') {
      number = number * 10 + static_cast<uint32_t>(c - '0');
      // Checked at each digit, so the number cannot overflow. The digit limit also refuses long
      // runs of leading zeros, such as 000001.
      if (++digits > kVersionDigits || number > kVersionNumberMax) return false;
      continue;
    }
    // A fifth number is refused here, once its end is reached.
    if ((c != '.' && c != 0) || digits == 0 || version->Count == kVersionNumbers) return false;
    version->Numbers[version->Count++] = static_cast<uint16_t>(number);
    if (c == 0) return true;
    number = 0;
    digits = 0;
  }
}

int CompareProductVersions(const ProductVersion& a, const ProductVersion& b) {
  for (size_t i = 0; i < kVersionNumbers; ++i)
    if (a.Numbers[i] != b.Numbers[i]) return a.Numbers[i] < b.Numbers[i] ? -1 : 1;
  return 0;
}
