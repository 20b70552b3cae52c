// Checks of typed folders and groups.
#include "install_choices.h"

#include "payload_format.h"

namespace {

bool IsAsciiLetter(TextUnit c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Every level between "\\" is a name a folder can have and keep (the same
// rules as the payload's names: no device, nothing forbidden, no "." or
// "..", no dot or space at its end). Empty levels (doubled separators) are
// read as one by the file functions and pass.
bool LevelsAreNames(const TextUnit* p) {
  while (*p != 0) {
    const TextUnit* start = p;
    while (*p != 0 && *p != '\\') ++p;
    size_t n = static_cast<size_t>(p - start);
    if (n > 0 && CheckNameLevel(start, n) != kNameOk) return false;
    if (*p == '\\') ++p;
  }
  return true;
}

}  // namespace

bool NormalizeInstallDir(const TextUnit* typed, TextUnit (&out)[kInstallDirUnits]) {
  out[0] = 0;
  const TextUnit* rest = nullptr;
  if (IsAsciiLetter(typed[0]) && typed[1] == ':' && typed[2] == '\\') {
    rest = typed + 3;
  } else if (typed[0] == '\\' && typed[1] == '\\' && typed[2] != 0 && typed[2] != '\\') {
    // \\server\share: both names present.
    const TextUnit* share = typed + 2;
    while (*share != 0 && *share != '\\') ++share;
    if (*share != '\\' || share[1] == 0 || share[1] == '\\') return false;
    rest = typed + 2;
  } else {
    return false;
  }
  if (!LevelsAreNames(rest)) return false;
  size_t n = TextLength(typed, kInstallDirUnits);
  bool fits = TextCopy(out, typed) && (typed[n - 1] == '\\' || TextAppend(out, T16("\\")));
  if (!fits) out[0] = 0;
  return fits;
}

size_t InstallDirRootLength(const TextUnit* installDir) {
  if (installDir[0] != '\\') return IsAsciiLetter(installDir[0]) ? 3 : 0;
  // \\server\share\: past the server's name, then past the share's.
  size_t n = 2;
  for (int names = 0; names < 2; ++names) {
    while (installDir[n] != 0 && installDir[n] != '\\') ++n;
    if (installDir[n] == '\\') ++n;
  }
  return n;
}

bool IsInstallDirRoot(const TextUnit* installDir) {
  for (const TextUnit* p = installDir + InstallDirRootLength(installDir); *p != 0; ++p)
    if (*p != '\\') return false;
  return true;
}

namespace {

// Units are powers of two, so no 64-bit division is needed: on the 32-bit
// target it would pull the compiler's division helpers into the program.
uint64_t ShiftDown(uint64_t value, unsigned shift, bool roundUp) {
  uint64_t whole = value >> shift;
  return whole + (roundUp && (value & ((uint64_t{1} << shift) - 1)) != 0 ? 1 : 0);
}

}  // namespace

void FormatSize(uint64_t bytes, bool roundUp, TextUnit (&out)[kSizeTextUnits]) {
  static const TextUnit* const kUnitNames[] = {T16(" KB"), T16(" MB"), T16(" GB")};
  out[0] = 0;
  for (int k = 0;; ++k) {
    const unsigned shift = 10 * (k + 1);
    uint64_t whole = ShiftDown(bytes, shift, roundUp);
    if (k < 2 && whole >= 1024) continue;  // the next unit reads better
    // Below 10 of a unit larger than KB, tenths: bytes * 10 cannot overflow.
    uint64_t tenths = k > 0 && whole < 10 ? ShiftDown(bytes * 10, shift, roundUp) : 0;
    if (k > 0 && whole < 10 && tenths < 100) {
      uint32_t small = static_cast<uint32_t>(tenths);
      TextAppendDecimal(out, small / 10);
      TextAppend(out, T16("."));
      TextAppendDecimal(out, small % 10);
    } else {
      TextAppendDecimal(out, whole);
    }
    TextAppend(out, kUnitNames[k]);
    return;
  }
}

bool IsValidGroupName(const TextUnit* group) {
  return TextLength(group, kGroupNameUnits) < kGroupNameUnits && group[0] != '\\' &&
         LevelsAreNames(group);
}

GroupBrowseResult ComposeBrowsedGroup(const TextUnit* chosen, const TextUnit* programsDir,
                                      const TextUnit* group, TextUnit (&out)[kGroupNameUnits]) {
  out[0] = 0;
  if (TextEqual(chosen, programsDir)) return kGroupBrowseProgramsItself;
  size_t n = 0;
  for (; programsDir[n] != 0; ++n)
    if (TextFoldAscii(chosen[n]) != TextFoldAscii(programsDir[n])) return kGroupBrowseOutside;
  if (n == 0 || chosen[n] != '\\') return kGroupBrowseOutside;
  const TextUnit* relative = chosen + n + 1;
  if (relative[0] == 0) return kGroupBrowseProgramsItself;
  bool fits = TextAppend(out, relative) && TextAppend(out, T16("\\")) && TextAppend(out, group);
  if (!fits || !IsValidGroupName(out)) {
    out[0] = 0;
    return kGroupBrowseInvalid;
  }
  return kGroupBrowseComposed;
}
