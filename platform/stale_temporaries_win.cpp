// Temporary files an ended installation left behind: every file is written
// as tvr*.tmp beside its target first, and a setup ended in the middle of a
// write (closed, shut down, its power lost) leaves that file where it was.
#include <windows.h>

#include "file_system.h"
#include "name_set.h"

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

// The folders listed already: a product's files go to a few folders, often
// in turn, and Wine reads a whole folder for every pattern it is asked for.
// Two folders of one hash leave the second's stale files to the next
// installation, nothing worse.
NameSet gListed;

// The moves the system makes at the next restart, as MoveFileExW lists
// them: pairs of full paths after "\??\", the second empty for a deletion
// or marked "!" to replace.
constexpr size_t kPendingMovesUnits = 32768;
TextUnit gPendingMoves[kPendingMovesUnits];

// Reads the list; false when it is there but cannot be read whole.
bool ReadPendingMoves(size_t* units) {
  *units = 0;
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                    KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return true;
  DWORD type = 0, bytes = sizeof gPendingMoves - sizeof(TextUnit);
  LONG result = RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type,
                                 reinterpret_cast<BYTE*>(gPendingMoves), &bytes);
  RegCloseKey(key);
  if (result == ERROR_FILE_NOT_FOUND) return true;
  if (result != ERROR_SUCCESS || type != REG_MULTI_SZ) return false;
  *units = bytes / sizeof(TextUnit);
  gPendingMoves[*units] = 0;
  return true;
}

// `path` is one of the list's names, compared as the file system compares
// (in full, doubled separators read as one, as the list spells them).
bool IsPendingMove(const TextUnit* path, size_t units) {
  if (units == 0) return false;
  TextUnit full[kEntryPathUnits];
  DWORD n = GetFullPathNameW(path, kEntryPathUnits, full, nullptr);
  if (n == 0 || n >= kEntryPathUnits) return true;  // not to be told apart: kept
  for (size_t at = 0; at < units;) {
    const TextUnit* name = gPendingMoves + at;
    const size_t length = TextLength(name, units - at);
    const TextUnit* p = name;
    if (*p == '!') ++p;
    if (p[0] == '\\' && p[1] == '?' && p[2] == '?' && p[3] == '\\') p += 4;
    if (CompareStringOrdinal(p, -1, full, static_cast<int>(n), TRUE) == CSTR_EQUAL) return true;
    at += length + 1;
  }
  return false;
}

}  // namespace

void RemoveStaleTemporaries(const TextUnit* prefix) {
  if (SeenBefore(&gListed, prefix)) return;
  TextUnit pattern[kEntryPathUnits];
  if (!TextCopy(pattern, prefix) || !TextAppend(pattern, L"tvr*.tmp")) return;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return;
  // A new file an installation left for the next restart is not stale.
  size_t pending = 0;
  if (!ReadPendingMoves(&pending)) {
    FindClose(find);
    return;
  }
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        !IsOwnTemporaryName(found.cFileName))
      continue;
    TextUnit path[kEntryPathUnits];
    // One another setup is writing is open without sharing: it stays.
    if (TextCopy(path, prefix) && TextAppend(path, found.cFileName) && !IsPendingMove(path, pending))
      DeleteFileW(path);
  } while (FindNextFileW(find, &found));
  FindClose(find);
}
