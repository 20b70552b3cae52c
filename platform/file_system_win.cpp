// Folder helpers over the Win32 file API.
#include <windows.h>

#include <string.h>

#include "file_system.h"
#include "random_win.h"
#include "replace_steps.h"
#include "sha256.h"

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

// The temporary file's name: "tvr", five random characters, ".tmp", the
// 8.3 shape the system's own temporary names have, so that a folder of 246
// units still leaves room for it.
constexpr size_t kTempRandomDigits = 5;
// Names taken already, by chance or planted, are passed over.
constexpr int kTempAttempts = 16;

// A new file of a random name in `folder`, made only if no file, folder or
// link of that name is there (CREATE_NEW), and opened by nobody else: what
// is written goes into the file made here and nowhere else. Its path is
// left in `temp`.
HANDLE CreateTemporaryFile(const TextUnit* folder, TextUnit (&temp)[MAX_PATH], uint32_t* error) {
  for (int i = 0; i < kTempAttempts; ++i) {
    temp[0] = 0;
    if (!TextAppend(temp, folder) || !TextAppend(temp, L"tvr") ||
        !AppendRandomName(temp, MAX_PATH, kTempRandomDigits) || !TextAppend(temp, L".tmp")) {
      *error = ERROR_FILENAME_EXCED_RANGE;
      return INVALID_HANDLE_VALUE;
    }
    HANDLE file = CreateFileW(temp, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    *error = LastError();
    if (*error != ERROR_FILE_EXISTS && *error != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
  }
  return INVALID_HANDLE_VALUE;
}

// A short write, a failed flush or a failed close is a failed write: a full
// disk must not pass for an installed file. Each piece is hashed into `hash`
// (when given) as it is handed to WriteFile: the file is never read back.
uint32_t WriteBytes(HANDLE file, const void* bytes, uint32_t size) {
  DWORD written = 0;
  if (size != 0 && !WriteFile(file, bytes, size, &written, nullptr)) return LastError();
  return written == size ? 0 : ERROR_DISK_FULL;
}

uint32_t WriteWhole(HANDLE file, const FileContents& contents, uint32_t size, Sha256Run* hash) {
  for (uint32_t done = 0; done < size;) {
    const void* piece;
    uint32_t n = 0;
    if (!contents.Next(contents.Context, &piece, &n) || n == 0 || n > size - done)
      return ERROR_INVALID_DATA;
    if (hash != nullptr && !AddSha256(hash, piece, n)) return ERROR_INVALID_DATA;
    if (uint32_t error = WriteBytes(file, piece, n)) return error;
    done += n;
  }
  return 0;
}

uint32_t Flush(HANDLE file) { return gReplacingFlush(file) ? 0 : LastError(); }

// The temporary file goes when its handle is closed: by the handle, not by
// a name someone else may have taken meanwhile.
void DiscardOnClose(HANDLE file) {
  FILE_DISPOSITION_INFO discard = {TRUE};
  SetFileInformationByHandle(file, FileDispositionInfo, &discard, sizeof discard);
}

// Whether `path` refuses to be opened for `access` because another program
// has it open without sharing that.
bool SharingRefuses(const TextUnit* path, DWORD access) {
  HANDLE file = CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

// A file in use refuses the replacing move with "access denied", as a
// read-only folder does; this tells the two apart. Held open without
// sharing its deletion, or mapped as the image of a running program or a
// loaded library (which the system lets nobody write).
bool InUseByAnother(const TextUnit* path) {
  return SharingRefuses(path, DELETE) || SharingRefuses(path, GENERIC_WRITE);
}

// The system's list of moves for the next restart gets this one: the new
// file over the target, replacing it. Only an administrator may add to it.
bool MoveAtRestart(const TextUnit* temp, const TextUnit* target) {
  return MoveFileExW(temp, target, MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING) != 0;
}

// Only an earlier file is at stake at a power cut: unflushed, the move
// could reach the disk before the new bytes and leave it empty or cut. A
// new file has nothing to lose (the installation is incomplete then
// anyway), and a flush waits for the file system's journal, other
// programs' writes included: by far the dearest step of a write.
bool MustReachDiskFirst(DWORD targetAttributes) {
  return targetAttributes != INVALID_FILE_ATTRIBUTES;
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

int __stdcall RenameOverByHandle(void* file, const TextUnit* to) {
  // FILE_RENAME_INFO ends in the name; room for a whole path after it.
  union {
    FILE_RENAME_INFO info;
    unsigned char bytes[sizeof(FILE_RENAME_INFO) + MAX_PATH * sizeof(TextUnit)];
  } rename;
  size_t n = TextLength(to, MAX_PATH);
  if (n >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  rename.info.ReplaceIfExists = TRUE;
  rename.info.RootDirectory = nullptr;
  rename.info.FileNameLength = static_cast<DWORD>(n * sizeof(TextUnit));
  for (size_t i = 0; i <= n; ++i) rename.info.FileName[i] = to[i];
  return SetFileInformationByHandle(static_cast<HANDLE>(file), FileRenameInfo, &rename,
                                    sizeof rename);
}

ReplacingRename gReplacingRename = RenameOverByHandle;
ReplacingFlush gReplacingFlush = FlushFileBuffers;

namespace {

bool NextInMemory(void* context, const void** piece, uint32_t* size) {
  InMemory* left = static_cast<InMemory*>(context);
  *piece = left->Data;
  *size = left->Size;
  left->Size = 0;
  return *size != 0;
}

}  // namespace

uint32_t WriteContents(void* file, const FileContents& contents, uint32_t size) {
  return WriteWhole(static_cast<HANDLE>(file), contents, size, nullptr);
}

FileContents ContentsInMemory(InMemory* bytes) { return FileContents{NextInMemory, bytes}; }

uint32_t ReplaceFileSafely(const TextUnit* target, const void* data, uint32_t size) {
  InMemory whole = {data, size};
  return ReplaceFileFrom(target, ContentsInMemory(&whole), size);
}

namespace {

// Makes the temporary file beside `target`; its path is left in `temp`.
HANDLE CreateTemporaryBeside(const TextUnit* target, TextUnit (&temp)[MAX_PATH], uint32_t* error) {
  TextUnit folder[kPathCopyUnits];
  if (!TextCopy(folder, target)) {
    *error = ERROR_FILENAME_EXCED_RANGE;
    return INVALID_HANDLE_VALUE;
  }
  size_t n = TextLength(folder, kPathCopyUnits);
  while (n > 0 && folder[n - 1] != L'\\' && folder[n - 1] != L'/') --n;
  folder[n] = 0;  // with its separator; empty for a bare name: the current folder
  return CreateTemporaryFile(folder, temp, error);
}

// The written temporary `file` (`error` 0) flushed where `target` exists and
// renamed over it; on any failure it goes and the target stays as it was.
// `old`: the target's attributes, read once before its bytes were written
// (each look at a name reads its whole folder under Wine): whether there is
// an earlier file to keep whole, and what stops a rename over it.
uint32_t FinishReplacement(HANDLE file, const TextUnit* temp, const TextUnit* target, DWORD old,
                           uint32_t error, ReplacedAtRestart* atRestart) {
  if (error == 0 && MustReachDiskFirst(old)) error = Flush(file);
  if (error == 0) {
    // The system refuses to rename over a file that has any of these.
    const DWORD kRenameBlockers = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    bool cleared = old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                   (old & kRenameBlockers) != 0;
    if (cleared) {
      DWORD rest = old & ~kRenameBlockers;
      cleared = SetFileAttributesW(target, rest != 0 ? rest : FILE_ATTRIBUTE_NORMAL) != 0;
    }
    if (!gReplacingRename(file, target)) {
      error = LastError();
      if (error == ERROR_ACCESS_DENIED && InUseByAnother(target)) error = ERROR_SHARING_VIOLATION;
      if (cleared) RestoreAttributes(target, old);
      // Flushed already: the target exists.
      if (error == ERROR_SHARING_VIOLATION && atRestart != nullptr && MoveAtRestart(temp, target)) {
        atRestart->Pending = TextCopy(atRestart->Temporary, temp);
        error = 0;
      }
    }
  }
  if (error != 0) DiscardOnClose(file);
  // A failed close is a failed write; the file is then under the target's
  // name already, as the system left it.
  if (!CloseHandle(file) && error == 0) error = LastError();
  return error;
}

// Ends the hash into `sha256`; bytes whose digest is not `expected` (when
// given) are damaged data (ERROR_CRC), not to be put in place.
uint32_t EndHash(Sha256Run* hash, uint8_t* sha256, const uint8_t* expected, uint32_t error) {
  if (hash == nullptr) return error;
  if (!EndSha256(hash, sha256)) return error != 0 ? error : ERROR_INVALID_DATA;
  if (expected != nullptr && memcmp(sha256, expected, kSha256Bytes) != 0 && error == 0)
    return ERROR_CRC;
  return error;
}

// Compared with the file in place in pieces of this size.
constexpr uint32_t kCompareBytes = 64u << 10;

// Reads exactly `size` bytes of `file` into `buffer`.
bool ReadExactly(HANDLE file, uint8_t* buffer, uint32_t size) {
  DWORD got = 0;
  return ReadFile(file, buffer, size, &got, nullptr) && got == size;
}

// The target in place, opened so that nobody writes it while it is
// compared: a file of exactly `size` bytes, or none.
HANDLE OpenSameSized(const TextUnit* target, uint32_t size) {
  HANDLE file = CreateFileW(target, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || info.nFileSizeHigh != 0 ||
      info.nFileSizeLow != size) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// Copies the first `size` bytes of `from` (read from its start again) into
// `to`: the part of the file in place that the new bytes matched.
uint32_t CopyMatchedStart(HANDLE from, HANDLE to, uint32_t size, uint8_t* buffer) {
  LARGE_INTEGER start = {};
  if (!SetFilePointerEx(from, start, nullptr, FILE_BEGIN)) return LastError();
  for (uint32_t done = 0; done < size;) {
    uint32_t n = size - done < kCompareBytes ? size - done : kCompareBytes;
    if (!ReadExactly(from, buffer, n)) return ERROR_READ_FAULT;
    if (uint32_t error = WriteBytes(to, buffer, n)) return error;
    done += n;
  }
  return 0;
}

}  // namespace

namespace {

uint32_t ReplaceChecked(const TextUnit* target, DWORD old, const FileContents& contents,
                        uint32_t size, uint8_t* sha256, const uint8_t* expected,
                        ReplacedAtRestart* atRestart) {
  Sha256Run run;
  Sha256Run* hash = sha256 != nullptr ? &run : nullptr;
  if (hash != nullptr && !BeginSha256(hash)) return ERROR_INVALID_DATA;
  TextUnit temp[MAX_PATH];
  uint32_t error = 0;
  HANDLE file = CreateTemporaryBeside(target, temp, &error);
  if (file == INVALID_HANDLE_VALUE) return EndHash(hash, sha256, expected, error);
  error = EndHash(hash, sha256, expected, WriteWhole(file, contents, size, hash));
  return FinishReplacement(file, temp, target, old, error, atRestart);
}

}  // namespace

uint32_t ReplaceFileFrom(const TextUnit* target, const FileContents& contents, uint32_t size,
                         ReplacedAtRestart* atRestart, uint8_t* sha256) {
  if (atRestart != nullptr) atRestart->Pending = false;
  return ReplaceChecked(target, GetFileAttributesW(target), contents, size, sha256, nullptr,
                        atRestart);
}

uint32_t InstallFileFrom(const TextUnit* target, const FileContents& contents, uint32_t size,
                         const uint8_t* expected, uint8_t* sha256, bool* unchanged,
                         ReplacedAtRestart* atRestart, bool inNewFolder) {
  *unchanged = false;
  if (atRestart != nullptr) atRestart->Pending = false;
  const DWORD old = inNewFolder ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(target);
  HANDLE earlier = old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY) == 0
                       ? OpenSameSized(target, size)
                       : INVALID_HANDLE_VALUE;
  if (earlier == INVALID_HANDLE_VALUE)
    return ReplaceChecked(target, old, contents, size, sha256, expected, atRestart);

  Sha256Run run;
  if (!BeginSha256(&run)) {
    CloseHandle(earlier);
    return ERROR_INVALID_DATA;
  }
  uint8_t buffer[kCompareBytes];
  TextUnit temp[MAX_PATH];
  HANDLE file = INVALID_HANDLE_VALUE;  // the new file, once a byte differs
  uint32_t error = 0;
  for (uint32_t done = 0; error == 0 && done < size;) {
    const void* next;
    uint32_t n = 0;
    if (!contents.Next(contents.Context, &next, &n) || n == 0 || n > size - done ||
        !AddSha256(&run, next, n)) {
      error = ERROR_INVALID_DATA;
      break;
    }
    const uint8_t* piece = static_cast<const uint8_t*>(next);
    uint32_t same = 0;  // bytes of this piece known to match the file in place
    if (file == INVALID_HANDLE_VALUE) {
      while (same < n) {
        uint32_t k = n - same < kCompareBytes ? n - same : kCompareBytes;
        if (!ReadExactly(earlier, buffer, k) || memcmp(buffer, piece + same, k) != 0) break;
        same += k;
      }
      // A byte differs: the new file gets the bytes that matched, from the
      // file in place (which nobody could write meanwhile), then the rest.
      if (same < n) {
        file = CreateTemporaryBeside(target, temp, &error);
        if (file == INVALID_HANDLE_VALUE) break;
        error = CopyMatchedStart(earlier, file, done + same, buffer);
      }
    }
    if (file != INVALID_HANDLE_VALUE && error == 0) error = WriteBytes(file, piece + same, n - same);
    done += n;
  }
  CloseHandle(earlier);  // before the rename over it
  error = EndHash(&run, sha256, expected, error);
  if (file != INVALID_HANDLE_VALUE)
    error = FinishReplacement(file, temp, target, old, error, atRestart);
  // Every byte matched: nothing was made, nothing is to be flushed or moved.
  *unchanged = error == 0 && file == INVALID_HANDLE_VALUE;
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

WholeFileRead ReadWholeFile(const TextUnit* path, char* buffer, size_t capacity, size_t* size) {
  *size = 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_FILE_NOT_FOUND ? kReadMissing : kReadFailed;
  const DWORD wanted = capacity < MAXDWORD ? static_cast<DWORD>(capacity) : MAXDWORD;
  DWORD read = 0;
  BOOL ok = ReadFile(file, buffer, wanted, &read, nullptr);
  CloseHandle(file);
  if (!ok || read >= wanted) return kReadFailed;  // unreadable, or larger than the buffer
  *size = read;
  return kReadWhole;
}

namespace {

// A moment, measured under Wine: a program that has just ended lets go of
// its file and its current folder 100 ms later.
constexpr DWORD kDeletePauseMs = 50;

bool Gone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

DeleteOutcome DeleteNowOrAtRestart(const TextUnit* path, bool folder, int attempts) {
  if (!folder) SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);  // a read-only file refuses deletion
  for (int i = 0; i < attempts; ++i) {
    if (folder ? RemoveDirectoryW(path) : DeleteFileW(path)) return kDeletedNow;
    DWORD error = GetLastError();
    if (Gone(error)) return kDeletedNow;
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) break;
    if (i + 1 < attempts) Sleep(kDeletePauseMs);
  }
  return MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? kDeletedAtRestart : kNotDeleted;
}
