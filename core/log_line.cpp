// Composing the setup log's lines.
#include "log_line.h"

namespace {

// Builds a log line in the caller's buffer: zero-padded time fields go to fixed offsets, the text
// follows from byte 24 as UTF-8, and CR LF closes it without a NUL. AppendUtf8 advances the
// caller's `used` count and stops at the first character that finds no room.
void Digits(char* out, uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

void AppendUtf8(const TextUnit* text, size_t limit, char* out, size_t capacity, size_t* used) {
  const size_t length = TextLength(text, limit);
  for (size_t i = 0; i < length;) {
    uint32_t c = TextCodePoint(text, length, &i);
    if (c < 0x20) c = ' ';
    if (IsSurrogate(c)) c = 0xFFFD;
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
  // Two bytes are held back here, so the line break below fits even when the text is cut.
  AppendUtf8(text, kLogTextUnits, out, capacity - 2, &used);
  out[used++] = '\r';
  out[used++] = '\n';
  return used;
}
