// Folder helpers over the Win32 file API.
#include <windows.h>

#include "file_system.h"

namespace {

// Copies `path` into `copy` and removes one trailing "\" or "/".
bool CopyStripped(const TextUnit* path, TextUnit (&copy)[kPathCopyUnits]) {
  if (!TextCopy(copy, path)) return false;
  size_t n = TextLength(copy, kPathCopyUnits);
  if (n > 0 && (copy[n - 1] == L'\\' || copy[n - 1] == L'/')) copy[n - 1] = 0;
  return true;
}

void CreateFolderStep(const TextUnit* folder) {
  // Failures are expected here: the drive "C:", the empty text before a
  // leading "\", folders that exist already.
  if (CreateDirectoryW(folder, nullptr)) SetFileAttributesW(folder, FILE_ATTRIBUTE_NORMAL);
}

}  // namespace

bool FolderExists(const TextUnit* path) {
  TextUnit copy[kPathCopyUnits];
  if (!CopyStripped(path, copy)) return false;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(copy, &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool EnsureFolderPath(const TextUnit* path) {
  if (FolderExists(path)) return true;
  TextUnit copy[kPathCopyUnits];
  if (!CopyStripped(path, copy)) return false;
  size_t n = TextLength(copy, kPathCopyUnits);
  if (n >= kBuiltFolderUnits) return false;

  TextUnit built[kBuiltFolderUnits];
  for (size_t i = 0; i < n; ++i) {
    built[i] = 0;
    if (copy[i] == L'\\') CreateFolderStep(built);
    built[i] = copy[i];
    built[i + 1] = 0;
    if (i == n - 1) CreateFolderStep(built);
  }
  if (n == 0) built[0] = 0;
  return FolderExists(built);
}

int ClearFolder(const TextUnit* folder) {
  TextUnit pattern[kListingPatternUnits] = {};
  if (!TextCopy(pattern, folder) || !TextAppend(pattern, L"\\*.*")) return 1;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(pattern, &entry);
  if (find == INVALID_HANDLE_VALUE) return 1;

  int result = 1;
  do {
    if (TextEqual(entry.cFileName, L".") || TextEqual(entry.cFileName, L"..")) continue;
    TextUnit path[kEntryPathUnits] = {};
    bool fits = TextCopy(path, folder) && TextAppend(path, L"\\") &&
                TextAppend(path, entry.cFileName);
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      if (fits) ClearFolder(path);  // its result does not change this level's
    } else if (!fits || !DeleteFileW(path)) {
      result = 0;  // the rest of this level stays untouched
      break;
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return result;
}
