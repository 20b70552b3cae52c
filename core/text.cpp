// Bounded UTF-16 text functions.
#include "text.h"

// Measures, copies, joins and formats UTF-16 text in caller-owned buffers, and converts it to
// UTF-8. The bounded functions rest on this scan: a result equal to the limit means no terminator
// was found, which the copying and appending functions take as "does not fit" or "no room". The
// whole forms then refuse, while the Cut forms shorten.
size_t TextLength(const TextUnit* text, size_t limit) {
  size_t n = 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

bool TextCopy(TextUnit* dest, size_t capacity, const TextUnit* source) {
  if (capacity == 0) return false;
  size_t n = TextLength(source, capacity);
  if (n == capacity) return false;
  for (size_t i = 0; i < n; ++i) dest[i] = source[i];
  dest[n] = 0;
  return true;
}

bool TextAppend(TextUnit* dest, size_t capacity, const TextUnit* source) {
  size_t used = TextLength(dest, capacity);
  if (used == capacity) return false;
  size_t room = capacity - used;
  if (TextLength(source, room) == room) return false;
  return TextCopy(dest + used, room, source);
}

size_t TextCopyCut(TextUnit* dest, size_t capacity, const TextUnit* source) {
  if (capacity == 0) return 0;
  // One unit is held back for the terminator. A nonzero source[n] afterwards means that the text
  // really was cut.
  size_t n = TextLength(source, capacity - 1);
  // A cut must not leave the first half of a surrogate pair behind.
  if (n > 0 && source[n] != 0 && source[n - 1] >= 0xD800 && source[n - 1] <= 0xDBFF) --n;
  for (size_t i = 0; i < n; ++i) dest[i] = source[i];
  dest[n] = 0;
  return n;
}

size_t TextAppendCut(TextUnit* dest, size_t capacity, const TextUnit* source) {
  size_t used = TextLength(dest, capacity);
  if (used == capacity) return 0;
  return TextCopyCut(dest + used, capacity - used, source);
}

namespace {

constexpr TextUnit kEllipsis = 0x2026;
constexpr size_t kNameScanUnits = 4096;  // far beyond any name a text is built around

bool IsHighSurrogate(TextUnit u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(TextUnit u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

void TextFormatName(TextUnit* dest, size_t capacity, const TextUnit* before, const TextUnit* name,
                    const TextUnit* after) {
  if (capacity == 0) return;
  dest[0] = 0;
  const size_t b = TextLength(before, capacity), a = TextLength(after, capacity);
  const size_t n = TextLength(name, kNameScanUnits);
  // Room for the name's two ends and the ellipsis between them.
  const size_t fixed = b + a + 1;
  // The second condition leaves room at 2 or more below, so both ends of the name get at least one
  // unit and the surrogate checks stay inside it.
  if (b + n + a < capacity || capacity < fixed + 3) {
    TextAppendCut(dest, capacity, before);
    TextAppendCut(dest, capacity, name);
    TextAppendCut(dest, capacity, after);
    return;
  }
  // With capacity 20, before 5 and after 4 units long, fixed is 10 and room 9: the name keeps 5
  // units at its start and 4 at its end. With the ellipsis that makes 19 units and the terminator.
  const size_t room = capacity - 1 - fixed;
  size_t head = room - room / 2;
  size_t tailStart = n - room / 2;
  // Neither end may keep half of a surrogate pair.
  if (IsHighSurrogate(name[head - 1])) --head;
  if (IsLowSurrogate(name[tailStart])) ++tailStart;
  size_t used = 0;
  for (size_t i = 0; i < b; ++i) dest[used++] = before[i];
  for (size_t i = 0; i < head; ++i) dest[used++] = name[i];
  dest[used++] = kEllipsis;
  for (size_t i = tailStart; i < n; ++i) dest[used++] = name[i];
  for (size_t i = 0; i < a; ++i) dest[used++] = after[i];
  dest[used] = 0;
}

bool TextAppendDecimal(TextUnit* dest, size_t capacity, uint64_t value) {
  uint64_t powersOfTen[20];  // 10^19 is the largest below 2^64
  powersOfTen[0] = 1;
  for (int i = 1; i < 20; ++i) powersOfTen[i] = powersOfTen[i - 1] * 10;
  TextUnit digits[21];
  size_t n = 0;
  // Counts each digit by subtracting its power of ten, at most nine times. Leading zeros are
  // skipped, but the last digit is always written, so 0 gives "0".
  for (int i = 19; i >= 0; --i) {
    TextUnit digit = '0';
    for (; value >= powersOfTen[i]; value -= powersOfTen[i]) ++digit;
    if (n > 0 || digit != '0' || i == 0) digits[n++] = digit;
  }
  digits[n] = 0;
  return TextAppend(dest, capacity, digits);
}

bool TextEqual(const TextUnit* a, const TextUnit* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// The caller must keep *i below length, as the first unit is read unchecked. D83D DE00 gives
// 0x10000 + 0xF400 + 0x200 = 0x1F600.
uint32_t TextCodePoint(const TextUnit* text, size_t length, size_t* i) {
  uint32_t c = text[(*i)++];
  if (IsHighSurrogate(static_cast<TextUnit>(c)) && *i < length && IsLowSurrogate(text[*i]))
    c = 0x10000 + ((c - 0xD800) << 10) + (text[(*i)++] - 0xDC00);
  return c;
}

size_t EncodeUtf8(uint32_t c, char* out, size_t room) {
  size_t n = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  if (n > room) return 0;
  if (n == 1) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  static const uint8_t kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  // Fills from the last byte back, six bits at a time, leaving the top bits for the lead byte:
  // 0x20AC gives AC, then 82, then E2 in front.
  for (size_t k = n - 1; k > 0; --k) {
    out[k] = static_cast<char>(0x80 | (c & 0x3F));
    c >>= 6;
  }
  out[0] = static_cast<char>(kLead[n] | c);
  return n;
}
