// Bounded UTF-16 text functions: the only way texts of the setup program are
// built. Every function takes the capacity of its destination (code units,
// terminator included) and never writes past it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
// On Windows the engine's texts are the API's own WCHAR strings.
typedef wchar_t TextUnit;
#define T16(s) L##s
#else
typedef char16_t TextUnit;
#define T16(s) u##s
#endif

static_assert(sizeof(TextUnit) == 2, "texts are UTF-16 code units");

// Number of units before the first NUL, looking at no more than `limit`
// units; returns `limit` when there is no NUL among them.
size_t TextLength(const TextUnit* text, size_t limit);

// Copies `source` whole into `dest` of `capacity` units. A text that does
// not fit is refused: false, and `dest` is left as it was.
bool TextCopy(TextUnit* dest, size_t capacity, const TextUnit* source);

// Appends `source` whole to the text in `dest`. Refused like TextCopy, also
// when `dest` holds no terminator within its capacity.
bool TextAppend(TextUnit* dest, size_t capacity, const TextUnit* source);

// Copies as much of `source` as fits, cutting it on purpose; for texts that
// are only shown. Returns the number of units copied.
size_t TextCopyCut(TextUnit* dest, size_t capacity, const TextUnit* source);

// Appends as much of `source` as fits, cutting on purpose like TextCopyCut.
// Returns the number of units appended.
size_t TextAppendCut(TextUnit* dest, size_t capacity, const TextUnit* source);

// `before` + `name` + `after`, for texts shown to the user. When the whole
// does not fit, the name is shortened in its middle ("…" in place of what
// is left out), so the sentence keeps its ending and the name its
// beginning and ending (its extension). Only a capacity too small for
// `before`, `after` and two units of the name cuts the text at the end.
void TextFormatName(TextUnit* dest, size_t capacity, const TextUnit* before, const TextUnit* name,
                    const TextUnit* after);

bool TextEqual(const TextUnit* a, const TextUnit* b);

// `value` in decimal digits, appended whole like TextAppend (refused when
// it does not fit). Written without 64-bit division, which on the 32-bit
// target would bring the compiler's helper routines into the program.
bool TextAppendDecimal(TextUnit* dest, size_t capacity, uint64_t value);

// UTF-8, the one encoder of the log, the installation record and the host
// tool. The code point that starts at text[*i] of `length` units: a
// surrogate pair whole, *i moved past it. A half of a pair without its
// other half comes back as it is (IsSurrogate), for the caller to replace
// or refuse.
uint32_t TextCodePoint(const TextUnit* text, size_t length, size_t* i);
inline bool IsSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
constexpr size_t kUtf8MaxBytes = 4;
// The UTF-8 bytes of the code point `c` (no surrogate) into `out`: how
// many, or 0 when they do not fit its `room` bytes.
size_t EncodeUtf8(uint32_t c, char* out, size_t room);

// An ASCII letter in upper case; every other unit as it is.
inline TextUnit TextFoldAscii(TextUnit c) {
  return c >= 'a' && c <= 'z' ? static_cast<TextUnit>(c - 32) : c;
}

// Array forms: the capacity comes from the destination's type.
template <size_t N>
inline bool TextCopy(TextUnit (&dest)[N], const TextUnit* source) {
  return TextCopy(dest, N, source);
}
template <size_t N>
inline bool TextAppend(TextUnit (&dest)[N], const TextUnit* source) {
  return TextAppend(dest, N, source);
}
template <size_t N>
inline bool TextAppendDecimal(TextUnit (&dest)[N], uint64_t value) {
  return TextAppendDecimal(dest, N, value);
}
template <size_t N>
inline size_t TextCopyCut(TextUnit (&dest)[N], const TextUnit* source) {
  return TextCopyCut(dest, N, source);
}
template <size_t N>
inline size_t TextAppendCut(TextUnit (&dest)[N], const TextUnit* source) {
  return TextAppendCut(dest, N, source);
}
template <size_t N>
inline void TextFormatName(TextUnit (&dest)[N], const TextUnit* before, const TextUnit* name,
                           const TextUnit* after) {
  TextFormatName(dest, N, before, name, after);
}
