// Deleting every file below a folder, over the Win32 file API.
#include "clear_folder.h"

#include <windows.h>

#include "file_system.h"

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
