// Composing the setup log's lines.
#include "log_line.h"

namespace {

void Digits(char* out, uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

// The bytes of one code point, or 0 when they do not fit `room`.
size_t EncodeUtf8(uint32_t c, char* out, size_t room) {
  size_t n = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  if (n > room) return 0;
  if (n == 1) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  static const uint8_t kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  for (size_t i = n - 1; i > 0; --i) {
    out[i] = static_cast<char>(0x80 | (c & 0x3F));
    c >>= 6;
  }
  out[0] = static_cast<char>(kLead[n] | c);
  return n;
}

}  // namespace

void AppendUtf8(const TextUnit* text, size_t limit, char* out, size_t capacity, size_t* used) {
  for (size_t i = 0; i < limit && text[i] != 0; ++i) {
    uint32_t c = text[i];
    if (c < 0x20) {
      c = ' ';
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < limit && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    size_t n = EncodeUtf8(c, out + *used, capacity - *used);
    if (n == 0) return;
    *used += n;
  }
}

size_t ComposeLogLine(const LogTime& t, const TextUnit* text, char* out, size_t capacity) {
  if (capacity < kLogTimeBytes + 2) return 0;
  char* s = out;
  Digits(s, t.Year, 4);
  s[4] = '-';
  Digits(s + 5, t.Month, 2);
  s[7] = '-';
  Digits(s + 8, t.Day, 2);
  s[10] = ' ';
  Digits(s + 11, t.Hour, 2);
  s[13] = ':';
  Digits(s + 14, t.Minute, 2);
  s[16] = ':';
  Digits(s + 17, t.Second, 2);
  s[19] = '.';
  Digits(s + 20, t.Milliseconds, 3);
  s[23] = ' ';
  size_t used = kLogTimeBytes;
  AppendUtf8(text, kLogTextUnits, out, capacity - 2, &used);
  out[used++] = '\r';
  out[used++] = '\n';
  return used;
}
