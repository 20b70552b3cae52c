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

uint32_t LastError() {
  DWORD error = GetLastError();
  return error != 0 ? error : ERROR_WRITE_FAULT;
}

// A short write, a failed flush or a failed close is a failed write: a full
// disk must not pass for an installed file. `flush` puts the bytes on the
// disk before the caller moves the file over an earlier one.
uint32_t WriteWhole(const TextUnit* path, const void* data, uint32_t size, bool flush) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  DWORD written = 0;
  uint32_t error = 0;
  if (!WriteFile(file, data, size, &written, nullptr)) {
    error = LastError();
  } else if (written != size) {
    error = ERROR_DISK_FULL;
  } else if (flush && !gReplacingFlush(file)) {
    error = LastError();
  }
  if (!CloseHandle(file) && error == 0) error = LastError();
  return error;
}

// A file another program holds open refuses the replacing move with
// "access denied", as a read-only folder does; this tells the two apart.
bool InUseByAnother(const TextUnit* path) {
  HANDLE file = CreateFileW(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

// Only an earlier file is at stake at a power cut: unflushed, the move
// could reach the disk before the new bytes and leave it empty or cut. A
// new file has nothing to lose (the installation is incomplete then
// anyway), and a flush waits for the file system's journal, other
// programs' writes included: by far the dearest step of a write.
bool MustReachDiskFirst(const TextUnit* target) {
  return GetFileAttributesW(target) != INVALID_FILE_ATTRIBUTES;
}

// Puts `attributes` back on a file whose protecting ones were cleared:
// read-only last, since Wine keeps a hidden or system attribute only on a
// file it may still write (for an owner who is not root).
void RestoreAttributes(const TextUnit* path, DWORD attributes) {
  DWORD writable = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (writable != attributes) SetFileAttributesW(path, writable != 0 ? writable : FILE_ATTRIBUTE_NORMAL);
  SetFileAttributesW(path, attributes);
}

void CreateFolderStep(const TextUnit* folder) {
  // Failures are expected here: the drive "C:", the empty text before a
  // leading "\", folders that exist already.
  if (CreateDirectoryW(folder, nullptr)) SetFileAttributesW(folder, FILE_ATTRIBUTE_NORMAL);
}

}  // namespace

ReplacingMove gReplacingMove = MoveFileExW;
ReplacingFlush gReplacingFlush = FlushFileBuffers;

uint32_t ReplaceFileSafely(const TextUnit* target, const void* data, uint32_t size) {
  TextUnit folder[kPathCopyUnits];
  if (!TextCopy(folder, target)) return ERROR_FILENAME_EXCED_RANGE;
  size_t n = TextLength(folder, kPathCopyUnits);
  while (n > 0 && folder[n - 1] != L'\\' && folder[n - 1] != L'/') --n;
  if (n == 0) {
    TextCopy(folder, L".");  // a bare name: the current folder
  } else if (n == 1 || folder[n - 2] == L':') {
    folder[n] = 0;  // a root keeps its separator
  } else {
    folder[n - 1] = 0;
  }
  TextUnit temp[MAX_PATH];
  if (GetTempFileNameW(folder, L"tvr", 0, temp) == 0) return LastError();

  uint32_t error = WriteWhole(temp, data, size, MustReachDiskFirst(target));
  if (error == 0) {
    const DWORD kInTheWay = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    DWORD old = GetFileAttributesW(target);
    bool cleared = old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                   (old & kInTheWay) != 0;
    if (cleared) {
      DWORD rest = old & ~kInTheWay;
      cleared = SetFileAttributesW(target, rest != 0 ? rest : FILE_ATTRIBUTE_NORMAL) != 0;
    }
    if (!gReplacingMove(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      error = LastError();
      if (error == ERROR_ACCESS_DENIED && InUseByAnother(target)) error = ERROR_SHARING_VIOLATION;
      if (cleared) RestoreAttributes(target, old);
    }
  }
  if (error != 0) DeleteFileW(temp);
  return error;
}

bool FileExists(const TextUnit* path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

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

size_t ExistingFolderUnits(const TextUnit* path) {
  TextUnit copy[kPathCopyUnits];
  if (!CopyStripped(path, copy)) return 0;
  for (size_t n = TextLength(copy, kPathCopyUnits); n > 0; --n) {
    if (copy[n] != 0 && copy[n] != L'\\') continue;
    copy[n] = 0;
    if (FolderExists(copy)) return n;
  }
  return 0;
}

void RemoveEmptyFolders(const TextUnit* path, size_t keepUnits) {
  TextUnit copy[kPathCopyUnits];
  if (!CopyStripped(path, copy)) return;
  for (size_t n = TextLength(copy, kPathCopyUnits); n > keepUnits;) {
    if (!RemoveDirectoryW(copy)) return;  // not empty, or not ours to remove
    while (n > 0 && copy[n - 1] != L'\\') --n;
    if (n > 0) --n;
    copy[n] = 0;
  }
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
