// Temporary files an ended installation left behind: every file is written
// as tvr*.tmp beside its target first, and a setup ended in the middle of a
// write (closed, shut down, its power lost) leaves that file where it was.
#include <windows.h>

#include "file_system.h"

namespace {

// "tvr", at least one unit, ".tmp", in any case: the names this program's
// temporary files have had.
bool IsOwnTemporaryName(const TextUnit* name) {
  const size_t n = TextLength(name, kEntryPathUnits);
  static const char kPrefix[] = "TVR", kSuffix[] = ".TMP";
  if (n < 3 + 1 + 4) return false;
  for (size_t i = 0; i < 3; ++i)
    if (TextFoldAscii(name[i]) != kPrefix[i]) return false;
  for (size_t i = 0; i < 4; ++i)
    if (TextFoldAscii(name[n - 4 + i]) != kSuffix[i]) return false;
  return true;
}

TextUnit gLastCleaned[kEntryPathUnits];
bool gCleanedOnce;

}  // namespace

void RemoveStaleTemporaries(const TextUnit* prefix) {
  if (gCleanedOnce && TextEqual(prefix, gLastCleaned)) return;
  gCleanedOnce = TextCopy(gLastCleaned, prefix);
  TextUnit pattern[kEntryPathUnits];
  if (!TextCopy(pattern, prefix) || !TextAppend(pattern, L"tvr*.tmp")) return;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        !IsOwnTemporaryName(found.cFileName))
      continue;
    TextUnit path[kEntryPathUnits];
    // One another setup is writing is open without sharing: it stays.
    if (TextCopy(path, prefix) && TextAppend(path, found.cFileName)) DeleteFileW(path);
  } while (FindNextFileW(find, &found));
  FindClose(find);
}
