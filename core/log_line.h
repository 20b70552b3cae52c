// One line of the setup log, as its file keeps it: the local time, the
// event's text in UTF-8, CR LF. Portable: no Win32.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "text.h"

constexpr size_t kLogTextUnits = 640;  // one event's text; a longer one is cut
constexpr size_t kLogTimeBytes = 24;   // "2026-12-18 23:59:01.123 "
// Every unit of a text is at most 3 bytes of UTF-8 (a surrogate pair, two
// units, is 4).
constexpr size_t kLogLineBytes = kLogTimeBytes + 3 * kLogTextUnits + 2;

struct LogTime {
  uint16_t Year, Month, Day, Hour, Minute, Second, Milliseconds;
};

// The UTF-8 of `text` (at most `limit` units) appended at `out[*used]`,
// never past `capacity` bytes and never half a character; a unit below
// U+0020 becomes a blank, so that an event stays one line, and a lone
// surrogate becomes U+FFFD.
void AppendUtf8(const TextUnit* text, size_t limit, char* out, size_t capacity, size_t* used);

// "YYYY-MM-DD HH:MM:SS.mmm TEXT\r\n" into `out`; the number of bytes
// written (0 when `capacity` cannot hold the time and the line break). The
// text is cut to what fits before the line break.
size_t ComposeLogLine(const LogTime& time, const TextUnit* text, char* out, size_t capacity);
