// The places a product owns, and the record's entries against them.
#include "owned_places.h"

#include <windows.h>
#include <shlobj.h>

namespace {

size_t Length(const TextUnit* text) { return TextLength(text, kRecordPathUnits); }

// Ordinal and blind to case. Both lengths are passed, so neither text needs to end there and
// callers can compare just the front of a path.
bool SameText(const TextUnit* a, size_t n, const TextUnit* b, size_t m) {
  return n == m && CompareStringOrdinal(a, static_cast<int>(n), b, static_cast<int>(m), TRUE) ==
                       CSTR_EQUAL;
}

// `path` is `folder` itself (with `self`) or lies below it.
bool Within(const TextUnit* path, const TextUnit* folder, bool self) {
  size_t n = Length(path), m = Length(folder);
  // An empty folder would otherwise be a prefix of every path; it contains nothing.
  if (m == 0) return false;
  if (self && SameText(path, n, folder, m)) return true;
  // The separator keeps siblings apart: "C:\App" holds "C:\App\a.exe", but not "C:\Apple\a.exe",
  // where `path[6]` is "l". At least one unit must follow the separator.
  return n > m + 1 && path[m] == L'\\' && SameText(path, m, folder, m);
}

// The folder `path` lies directly in is `folder`.
bool DirectlyIn(const TextUnit* path, const TextUnit* folder) {
  // Cuts the path at its last "\" and compares what stands before it, so a file in a subfolder
  // does not match. A path without any "\" ends at 0 and is refused.
  size_t n = Length(path);
  while (n > 0 && path[n - 1] != L'\\') --n;
  return n > 1 && SameText(path, n - 1, folder, Length(folder));
}

bool SpecialFolder(int csidl, TextUnit (&path)[kRecordPathUnits]) {
  TextUnit found[MAX_PATH] = {};
  // FALSE: a special folder that does not exist is not created by asking for it.
  if (!SHGetSpecialFolderPathW(nullptr, found, csidl, FALSE) || found[0] == 0) return false;
  if (!TextCopy(path, found)) return false;
  NormalizeRecordPath(path, kRecordPathUnits);
  return true;
}

bool Join(TextUnit (&dest)[kRecordPathUnits], const TextUnit* folder, const TextUnit* name) {
  return TextCopy(dest, folder) && TextAppend(dest, L"\\") && TextAppend(dest, name);
}

// One of the group's own folders: a Programs folder, "\", and the group's
// first levels (the group made them, level by level).
bool GroupFolder(const OwnedPlaces& places, const TextUnit* path) {
  size_t groupUnits = Length(places.Group);
  if (groupUnits == 0) return false;
  for (const auto& programs : places.Programs) {
    size_t m = Length(programs);
    if (!Within(path, programs, false)) continue;
    // Within has just shown that a "\" stands at `path[m]` with text after it, so `rest` is not
    // empty.
    const TextUnit* rest = path + m + 1;
    size_t n = Length(rest);
    // Only whole levels count. For the group "Suite\Tools", "Suite" matches because `Group[5]` is
    // "\", and the full text matches by its length; "Sui" does not, nor does "Suite\Tools\More",
    // which is longer than the group.
    if (n <= groupUnits && SameText(rest, n, places.Group, n) &&
        (n == groupUnits || places.Group[n] == L'\\'))
      return true;
  }
  return false;
}

}  // namespace

bool FindOwnedPlaces(const TextUnit* installDir, const TextUnit* group, const TextUnit* const* keys,
                     int32_t keyCount, OwnedPlaces* places) {
  *places = {};
  // The key count is checked here, before the loop at the end fills the fixed array `Keys`. On any
  // false return `places` may be partly filled and must not be used.
  if (!TextCopy(places->InstallDir, installDir) || !TextCopy(places->Group, group) ||
      keyCount > static_cast<int32_t>(kOwnedKeys))
    return false;
  NormalizeRecordPath(places->InstallDir, kRecordPathUnits);
  // Done before the link folders are joined from `Group` below, so that they carry the normalized
  // text.
  NormalizeRecordPath(places->Group, kRecordPathUnits);
  TextUnit system[MAX_PATH];
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH || !TextCopy(places->SystemDir, system)) return false;
  if (!SpecialFolder(CSIDL_PROGRAMS, places->Programs[0]) ||
      !SpecialFolder(CSIDL_COMMON_PROGRAMS, places->Programs[1]))
    return false;
  const int desktops[] = {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY};
  for (int csidl : desktops)
    if (!SpecialFolder(csidl, places->LinkFolders[places->LinkFolderCount++])) return false;
  // Two desktops, two Programs folders and a group folder below each make six, exactly
  // `kOwnedLinkFolders`; without a group there are four. Another kind of link folder needs that
  // constant raised.
  for (const auto& programs : places->Programs) {
    if (!TextCopy(places->LinkFolders[places->LinkFolderCount++], programs)) return false;
    if (places->Group[0] != 0 &&
        !Join(places->LinkFolders[places->LinkFolderCount++], programs, places->Group))
      return false;
  }
  for (int32_t i = 0; i < keyCount; ++i)
    if (!TextCopy(places->Keys[places->KeyCount++], keys[i])) return false;
  return true;
}

bool IsOwned(const OwnedPlaces& places, const RecordEntry& entry) {
  const TextUnit* path = entry.Path;
  switch (entry.Kind) {
    case kRecordFile:
    case kRecordRegistered:
      return Within(path, places.InstallDir, false) || DirectlyIn(path, places.SystemDir);
    case kRecordShared:
      return false;
    // With the product in "C:\Vendor\App", the second test reverses the roles of path and folder,
    // so that "C:\Vendor" counts as well.
    case kRecordFolder:
      // The folders the installation made on the way to its own, too.
      return Within(path, places.InstallDir, true) || Within(places.InstallDir, path, false) ||
             GroupFolder(places, path);
    case kRecordLink:
      for (int32_t i = 0; i < places.LinkFolderCount; ++i)
        if (DirectlyIn(path, places.LinkFolders[i])) return true;
      return false;
    // A value is judged by its entry's `Path` just as a key is, and the product's key itself
    // counts as owned.
    case kRecordKey:
    case kRecordValue:
      for (int32_t i = 0; i < places.KeyCount; ++i)
        if (Within(path, places.Keys[i], true)) return true;
      return false;
  }
  // A kind not listed above is not owned, so a new kind of entry stays refused until it gets a
  // case here.
  return false;
}
