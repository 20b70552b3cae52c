// UTF-8 and UTF-16 conversion.
#include "utf.h"

#include "text.h"

bool Utf8ToUtf16(const std::string& in, std::u16string* out) {
  out->clear();
  size_t i = 0;
  while (i < in.size()) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    // The lead byte's high bits give the number of bytes that follow; 4 marks a byte that cannot
    // lead, such as a stray 0x80.
    size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2
                 : (c & 0xF8) == 0xF0 ? 3 : 4;
    if (extra == 4 || in.size() - i <= extra) return false;
    char32_t cp = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char t = static_cast<unsigned char>(in[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = cp << 6 | (t & 0x3F);
    }
    // The least code point each length may carry: C0 80 decodes to 0, below 0x80, and is refused
    // as overlong.
    static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600: the upper ten bits give D83D, the lower ten DE00.
      cp -= 0x10000;
      out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(cp));
    }
    i += extra + 1;
  }
  return true;
}

std::string Utf16ToUtf8(const std::u16string& in) {
  std::string out;
  for (size_t i = 0; i < in.size();) {
    // The call must move `i` on: the loop has no step of its own.
    uint32_t c = TextCodePoint(in.data(), in.size(), &i);
    char bytes[kUtf8MaxBytes];
    out.append(bytes, EncodeUtf8(IsSurrogate(c) ? 0xFFFD : c, bytes, kUtf8MaxBytes));
  }
  return out;
}
