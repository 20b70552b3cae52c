// Fuzzes the switches' reader (the setup's and the uninstaller's) and the log's line writer with any text: no
// read or write leaves its buffer, every value taken is terminated within
// its capacity, and every line is whole UTF-8 ending in one line break.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "command_line.h"
#include "log_line.h"

namespace {

template <size_t Units>
void CheckValue(const SwitchValue<Units>& v) {
  if (TextLength(v.Text, Units) == Units) abort();
  if (!v.Fits && v.Text[0] != 0) abort();
}

// Well-formed UTF-8 with no byte below 0x20 before the final CR LF.
void CheckLine(const char* line, size_t n) {
  if (n < kLogTimeBytes + 2 || line[n - 2] != '\r' || line[n - 1] != '\n') abort();
  for (size_t i = 0; i < n - 2;) {
    uint8_t b = static_cast<uint8_t>(line[i]);
    size_t extra = b < 0x80                ? 0
                   : (b & 0xE0) == 0xC0    ? 1
                   : (b & 0xF0) == 0xE0    ? 2
                   : (b & 0xF8) == 0xF0    ? 3
                                           : 9;
    if (b < 0x20 || extra == 9 || i + extra >= n - 1) abort();
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<uint8_t>(line[i + k]) & 0xC0) != 0x80) abort();
    i += extra + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t units = size / 2;
  TextUnit* text = static_cast<TextUnit*>(malloc((units + 1) * sizeof(TextUnit)));
  memcpy(text, data, units * sizeof(TextUnit));
  text[units] = 0;

  SetupOptions options;
  ParseCommandLine(SkipProgramName(text), &options);
  ParseCommandLine(text, &options);
  CheckValue(options.Folder);
  CheckValue(options.Group);
  CheckValue(options.Log);
  // The uninstaller's switches, from the same reader.
  ParseCommandLine(text, &options, kUninstallerSwitches);
  CheckValue(options.Log);
  if (options.Folder.Given || options.Group.Given || options.NoDesktop) abort();

  const LogTime time = {2026, 12, 31, 23, 59, 59, 999};
  char line[kLogLineBytes];
  CheckLine(line, ComposeLogLine(time, text, line, kLogLineBytes));
  // A small capacity too: the cut must keep whole characters.
  size_t small = kLogTimeBytes + 2 + (size % 7);
  CheckLine(line, ComposeLogLine(time, text, line, small));
  free(text);
  return 0;
}
