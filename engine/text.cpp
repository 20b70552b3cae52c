// Bounded UTF-16 text functions.
#include "text.h"

// A result equal to `limit` means no terminator was found within it.
size_t TextLength(const TextUnit* text, size_t limit) {
  size_t n = 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

bool TextCopy(TextUnit* dest, size_t capacity, const TextUnit* source) {
  if (capacity == 0) return false;
  size_t n = TextLength(source, capacity);
  // The terminator needs a unit too: three units of text require capacity 4.
  if (n == capacity) return false;
  for (size_t i = 0; i < n; ++i) dest[i] = source[i];
  dest[n] = 0;
  return true;
}

bool TextAppend(TextUnit* dest, size_t capacity, const TextUnit* source) {
  size_t used = TextLength(dest, capacity);
  if (used == capacity) return false;
  size_t room = capacity - used;
  // With capacity 8 and 5 used, room is 3: two units fit, three are refused and `dest` stays
  // unchanged.
  if (TextLength(source, room) == room) return false;
  return TextCopy(dest + used, room, source);
}

size_t TextCopyCut(TextUnit* dest, size_t capacity, const TextUnit* source) {
  if (capacity == 0) return 0;
  // Stopping at `capacity - 1` keeps a unit for the terminator; a nonzero `source[n]` then means
  // the text is cut.
  size_t n = TextLength(source, capacity - 1);
  // A cut must not leave the first half of a surrogate pair behind.
  if (n > 0 && source[n] != 0 && source[n - 1] >= 0xD800 && source[n - 1] <= 0xDBFF) --n;
  for (size_t i = 0; i < n; ++i) dest[i] = source[i];
  dest[n] = 0;
  return n;
}

// Returns the units added, not the total length.
size_t TextAppendCut(TextUnit* dest, size_t capacity, const TextUnit* source) {
  size_t used = TextLength(dest, capacity);
  if (used == capacity) return 0;
  return TextCopyCut(dest + used, capacity - used, source);
}

void TextFormatName(TextUnit* dest, size_t capacity, const TextUnit* before, const TextUnit* name,
                    const TextUnit* after) {
  if (capacity == 0) return;
  // Each append starts at the terminator it finds in `dest`.
  dest[0] = 0;
  TextAppendCut(dest, capacity, before);
  TextAppendCut(dest, capacity, name);
  TextAppendCut(dest, capacity, after);
}

bool TextEqual(const TextUnit* a, const TextUnit* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  // "ab" against "abc" stops at 0 and 'c': unequal.
  return *a == *b;
}
