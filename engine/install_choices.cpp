// Checks of typed folders and groups.
#include "install_choices.h"

namespace {

bool IsAsciiLetter(TextUnit c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Only a to z change, so 'a' (97) becomes 'A' (65); letters beyond ASCII must match exactly.
TextUnit FoldAscii(TextUnit c) { return c >= 'a' && c <= 'z' ? static_cast<TextUnit>(c - 32) : c; }

// Characters no file or folder name may hold; "\" separates levels.
bool IsForbidden(TextUnit c) {
  return c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '|' ||
         c == '?' || c == '*';
}

// Every level between "\" is a real name: not "." or "..", nothing
// forbidden. Empty levels (doubled separators) are read as one by the
// file functions and pass.
bool LevelsAreNames(const TextUnit* p) {
  while (*p != 0) {
    const TextUnit* start = p;
    while (*p != 0 && *p != '\\') {
      if (IsForbidden(*p)) return false;
      ++p;
    }
    size_t n = static_cast<size_t>(p - start);
    // Only the exact names "." and ".." are refused, since they would step out of the level; "..."
    // passes.
    if ((n == 1 && start[0] == '.') || (n == 2 && start[0] == '.' && start[1] == '.')) return false;
    if (*p == '\\') ++p;
  }
  return true;
}

}  // namespace

// `out` is emptied before `typed` is read, so the two must be different buffers. On failure `out`
// is left empty.
bool NormalizeInstallDir(const TextUnit* typed, TextUnit (&out)[kInstallDirUnits]) {
  out[0] = 0;
  const TextUnit* rest = nullptr;
  if (IsAsciiLetter(typed[0]) && typed[1] == ':' && typed[2] == '\\') {
    // The check starts after the drive, because its ":" is forbidden in a name. "C:\" alone leaves
    // nothing to check and passes.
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
  // A path too long for `out` fails at the copy, before typed[n - 1] is read. "D:\App" becomes
  // "D:\App\", so the added separator must fit too.
  bool fits = TextCopy(out, typed) && (typed[n - 1] == '\\' || TextAppend(out, T16("\\")));
  if (!fits) out[0] = 0;
  return fits;
}

bool IsValidGroupName(const TextUnit* group) {
  // An empty group passes; a leading "\" does not.
  return TextLength(group, kGroupNameUnits) < kGroupNameUnits && group[0] != '\\' &&
         LevelsAreNames(group);
}

// With programs folder "C:\P" and group "G", choosing "C:\P\Tools" gives "Tools\G". `programsDir`
// must come without a trailing separator.
GroupBrowseResult ComposeBrowsedGroup(const TextUnit* chosen, const TextUnit* programsDir,
                                      const TextUnit* group, TextUnit (&out)[kGroupNameUnits]) {
  out[0] = 0;
  if (TextEqual(chosen, programsDir)) return kGroupBrowseProgramsItself;
  size_t n = 0;
  // A shorter `chosen` mismatches at its terminator, so the loop never reads past it.
  for (; programsDir[n] != 0; ++n)
    if (FoldAscii(chosen[n]) != FoldAscii(programsDir[n])) return kGroupBrowseOutside;
  // The separator must follow directly: "C:\P2" begins with "C:\P" but lies outside it.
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
