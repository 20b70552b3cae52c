// Opening, checking and removing by handle.
#include "file_in_place.h"

namespace {

// "\\?\C:\..." or "\\?\UNC\server\..." as a final path comes back; room for
// a path as long as the system's own limit and its prefix.
constexpr size_t kFinalUnits = MAX_PATH + 8;

// The final path in the form a full path has: no "\\?\" before it.
bool FinalPath(HANDLE handle, TextUnit (&path)[kFinalUnits]) {
  TextUnit raw[kFinalUnits];
  DWORD n = GetFinalPathNameByHandleW(handle, raw, kFinalUnits, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= kFinalUnits) return false;
  const TextUnit* rest = raw;
  path[0] = 0;
  if (CompareStringOrdinal(raw, 8, L"\\\\?\\UNC\\", 8, TRUE) == CSTR_EQUAL) {
    rest = raw + 8;
    TextCopy(path, L"\\\\");
  } else if (CompareStringOrdinal(raw, 4, L"\\\\?\\", 4, FALSE) == CSTR_EQUAL) {
    rest = raw + 4;
  }
  return TextAppend(path, rest);
}

// The full path with separators folded and none at the end (but a root's).
bool ExpectedPath(const TextUnit* path, TextUnit (&full)[kFinalUnits]) {
  DWORD n = GetFullPathNameW(path, kFinalUnits, full, nullptr);
  if (n == 0 || n >= kFinalUnits) return false;
  size_t to = 0;
  for (size_t from = 0; from < n; ++from)
    if (full[from] != L'\\' || to < 2 || full[to - 1] != L'\\') full[to++] = full[from];
  if (to > 3 && full[to - 1] == L'\\') --to;
  full[to] = 0;
  return true;
}

bool SamePath(const TextUnit* a, const TextUnit* b) {
  return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

HANDLE Refuse(HANDLE handle, uint32_t* error) {
  CloseHandle(handle);
  *error = kNotInPlaceError;
  return INVALID_HANDLE_VALUE;
}

// The checks of OpenInPlace on a handle it has opened.
HANDLE Checked(HANDLE handle, const TextUnit* path, bool folder, bool oneName, uint32_t* error) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return Refuse(handle, error);
  const bool isFolder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || isFolder != folder ||
      (oneName && info.nNumberOfLinks > 1) || !HandleIsAt(handle, path))
    return Refuse(handle, error);
  *error = 0;
  return handle;
}

HANDLE Open(const TextUnit* path, DWORD access, DWORD share, DWORD disposition, bool folder,
            uint32_t* error) {
  DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | (folder ? FILE_FLAG_BACKUP_SEMANTICS : 0);
  // The checks read the file's attributes through this handle.
  HANDLE handle = CreateFileW(path, access | FILE_READ_ATTRIBUTES, share, nullptr, disposition, flags | FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) *error = GetLastError() != 0 ? GetLastError() : ERROR_OPEN_FAILED;
  return handle;
}

}  // namespace

bool HandleIsAt(HANDLE handle, const TextUnit* path) {
  TextUnit final[kFinalUnits], expected[kFinalUnits];
  if (!FinalPath(handle, final) || !ExpectedPath(path, expected)) return false;
  if (SamePath(final, expected)) return true;
  // A short (8.3) spelling of the same place.
  TextUnit longer[kFinalUnits];
  DWORD n = GetLongPathNameW(expected, longer, kFinalUnits);
  return n > 0 && n < kFinalUnits && SamePath(final, longer);
}

HANDLE OpenInPlace(const TextUnit* path, DWORD access, DWORD share, bool folder, bool oneName,
                   uint32_t* error) {
  HANDLE handle = Open(path, access, share, OPEN_EXISTING, folder, error);
  return handle == INVALID_HANDLE_VALUE ? handle : Checked(handle, path, folder, oneName, error);
}

HANDLE OpenOrCreateInPlace(const TextUnit* path, DWORD access, DWORD share, bool oneName,
                           uint32_t* error) {
  HANDLE handle = Open(path, access, share, OPEN_EXISTING, false, error);
  // A new file only where no name is, a dangling link's included.
  if (handle == INVALID_HANDLE_VALUE && *error == ERROR_FILE_NOT_FOUND)
    handle = Open(path, access, share, CREATE_NEW, false, error);
  return handle == INVALID_HANDLE_VALUE ? handle : Checked(handle, path, false, oneName, error);
}

bool GetFileIdentity(HANDLE handle, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  *identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.Volume == b.Volume && a.IndexHigh == b.IndexHigh && a.IndexLow == b.IndexLow;
}

bool DeleteByHandle(HANDLE handle) {
  FILE_DISPOSITION_INFO discard = {TRUE};
  if (SetFileInformationByHandle(handle, FileDispositionInfo, &discard, sizeof discard)) return true;
  // A read-only file refuses its deletion: its attributes cleared first,
  // by the same handle.
  FILE_BASIC_INFO basic;
  if (GetLastError() != ERROR_ACCESS_DENIED ||
      !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
      (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) == 0)
    return false;
  basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) &&
         SetFileInformationByHandle(handle, FileDispositionInfo, &discard, sizeof discard);
}
