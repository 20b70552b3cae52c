// Helpers for comparing the engine's texts in native tests.
#pragma once

#include <string>

#include "text.h"
#include "utf.h"

inline std::string Utf8(const TextUnit* text) {
  return Utf16ToUtf8(std::u16string(text, TextLength(text, static_cast<size_t>(-1))));
}

inline std::u16string Utf16(const std::string& utf8) {
  std::u16string out;
  Utf8ToUtf16(utf8, &out);
  return out;
}
