// Reading the switches of the setup program and the uninstaller.
#include "command_line.h"

namespace {

// The longest word kept: a switch name with the longest value.
constexpr size_t kWordUnits = 8 + kLogPathUnits;

bool IsBlank(TextUnit c) { return c == ' ' || c == '\t'; }

// Whether `word` starts with the ASCII `name` in any case; `rest` is what
// follows it.
bool StartsWithName(const TextUnit* word, const char* name, const TextUnit** rest) {
  size_t i = 0;
  for (; name[i] != 0; ++i)
    if (TextFoldAscii(word[i]) != static_cast<TextUnit>(name[i])) return false;
  *rest = word + i;
  return true;
}

bool IsName(const TextUnit* word, const char* name) {
  const TextUnit* rest;
  return StartsWithName(word, name, &rest) && rest[0] == 0;
}

// One function for the three values (the program stays small): their
// fields, and the capacity of their text.
void SetValue(bool* given, bool* fits, TextUnit* dest, size_t units, const TextUnit* text,
              size_t length, bool cut) {
  *given = true;
  *fits = !cut && length < units;
  dest[0] = 0;
  if (!*fits) return;
  for (size_t i = 0; i < length; ++i) dest[i] = text[i];
  dest[length] = 0;
}

template <size_t Units>
void SetValue(SwitchValue<Units>* value, const TextUnit* text, size_t length, bool cut) {
  SetValue(&value->Given, &value->Fits, value->Text, Units, text, length, cut);
}

// /D=: the rest of the line, blanks at its end left out, with its "\".
void SetFolder(SetupOptions* options, const TextUnit* rest, size_t length) {
  while (length > 0 && IsBlank(rest[length - 1])) --length;
  SetValue(&options->Folder, rest, length, false);
  if (options->Folder.Fits && length > 0 && rest[length - 1] != '\\' &&
      !TextAppend(options->Folder.Text, T16("\\"))) {
    options->Folder.Fits = false;
    options->Folder.Text[0] = 0;
  }
}

// One word without its quotes (`cut` when it was longer than the buffer).
bool TakeSwitch(SetupOptions* options, uint32_t accepted, const TextUnit* word, size_t length,
                bool cut) {
  if (word[0] != '/' && word[0] != '-') return false;
  const TextUnit* name = word + 1;
  const TextUnit* value;
  auto takes = [accepted](uint32_t bit) { return (accepted & bit) != 0; };
  if (takes(kSwitchSilent) && IsName(name, "S")) {
    options->Silent = true;
  } else if (takes(kSwitchUsage) && IsName(name, "?")) {
    options->Usage = true;
  } else if (takes(kSwitchNoDesktop) && IsName(name, "NODESKTOP")) {
    options->NoDesktop = true;
  } else if (takes(kSwitchGroup) && StartsWithName(name, "GROUP=", &value)) {
    SetValue(&options->Group, value, length - static_cast<size_t>(value - word), cut);
  } else if (takes(kSwitchLog) && StartsWithName(name, "LOG=", &value)) {
    SetValue(&options->Log, value, length - static_cast<size_t>(value - word), cut);
  } else if (takes(kSwitchFolder) && StartsWithName(name, "D=", &value)) {
    SetFolder(options, value, length - static_cast<size_t>(value - word));  // quoted: one word
  } else {
    return false;
  }
  return true;
}

void Clear(SetupOptions* options) {
  options->Silent = options->Usage = options->NoDesktop = false;
  options->Folder = {false, true, {0}};
  options->Group = {false, true, {0}};
  options->Log = {false, true, {0}};
}

}  // namespace

const TextUnit* SkipProgramName(const TextUnit* commandLine) {
  const TextUnit* p = commandLine;
  const TextUnit* end = commandLine + TextLength(commandLine, kCommandLineScanUnits);
  if (p < end && *p == '"') {
    ++p;
    while (p < end && *p != '"') ++p;
    if (p < end) ++p;
  } else {
    while (p < end && !IsBlank(*p)) ++p;
  }
  while (p < end && IsBlank(*p)) ++p;
  return p;
}

bool ParseCommandLine(const TextUnit* arguments, SetupOptions* options, uint32_t accepted) {
  Clear(options);
  const size_t total = TextLength(arguments, kCommandLineScanUnits);
  if (total == kCommandLineScanUnits) return false;
  const TextUnit* p = arguments;
  const TextUnit* end = arguments + total;
  bool bad = false;
  for (;;) {
    while (p < end && IsBlank(*p)) ++p;
    if (p == end) break;
    // /D= takes the rest of the line as it stands, quotes and blanks too.
    const TextUnit* rest;
    if ((accepted & kSwitchFolder) != 0 && (*p == '/' || *p == '-') &&
        StartsWithName(p + 1, "D=", &rest)) {
      SetFolder(options, rest, static_cast<size_t>(end - rest));
      break;
    }
    TextUnit word[kWordUnits];
    size_t length = 0;
    bool quoted = false, cut = false;
    for (; p < end && (quoted || !IsBlank(*p)); ++p) {
      if (*p == '"') {
        quoted = !quoted;
      } else if (length + 1 < kWordUnits) {
        word[length++] = *p;
      } else {
        cut = true;
      }
    }
    word[length] = 0;
    // The rest is still read: whether the line asks for silence decides
    // whether a bad one may be said in a box.
    if (quoted || !TakeSwitch(options, accepted, word, length, cut)) bad = true;
  }
  if (!bad) return true;
  bool silent = options->Silent;
  Clear(options);
  options->Silent = silent;
  return false;
}
