// Private folders for what an elevated program starts: a download folder
// belongs to whoever downloaded the program, and so does the temporary
// folder of the user who consented to its elevation; anything started from
// there with administrator rights would be theirs to choose.
#include "private_folder.h"

#include <stdlib.h>

#include "protected_folder.h"
#include "random_win.h"

namespace {

// 32 random digits of five bits: 160 bits nobody can guess.
constexpr size_t kRandomDigits = 32;
// Names taken already (by chance or by someone who guessed) are passed over.
constexpr int kAttempts = 8;

bool RunsElevated() {
  HANDLE token = nullptr;
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  bool elevated = OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
                  GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                  elevation.TokenIsElevated != 0;
  if (token != nullptr) CloseHandle(token);
  return elevated;
}

// Held: others may read and write in it (a program started from it sets it
// as its current folder), not delete or rename it. No DELETE of its own,
// which would keep any such program from making it its current folder.
HANDLE HoldFolder(const TextUnit* path, uint32_t* error) {
  return OpenInPlace(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, true, false, error);
}

// A program that has just ended lets go of its file and its current
// folder only a moment later (measured under Wine: 100 ms): so long it is
// waited for, no longer.
constexpr int kRemoveAttempts = 20;
constexpr DWORD kRemovePauseMs = 50;

// Deletes what `held` held, reopened by its name only to be deleted, and
// only when it is still the same file or folder (`identity`); what cannot
// be deleted now is left to the next restart.
void DeleteHeld(const TextUnit* path, const FileIdentity& identity, bool folder) {
  for (int i = 0; i < kRemoveAttempts; ++i) {
    uint32_t error = 0;
    HANDLE handle = OpenInPlace(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, folder, false,
                                &error);
    if (handle != INVALID_HANDLE_VALUE) {
      FileIdentity now;
      bool same = GetFileIdentity(handle, &now) && SameFile(now, identity);
      bool deleted = same && DeleteByHandle(handle);
      error = GetLastError();
      CloseHandle(handle);
      if (deleted || !same) return;  // gone, or not ours to delete
    }
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == kNotInPlaceError)
      return;
    // A file deleted by its handle goes once every other handle to it
    // (a program that is just ending) is closed: its folder waits as long.
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED &&
        error != ERROR_DIR_NOT_EMPTY)
      break;
    Sleep(kRemovePauseMs);
  }
  MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

PrivateFolder gRunFolder;
bool gRunFolderMade;

void AtExit() { RemovePrivateRunFolder(); }

}  // namespace

bool PrivateFolderParent(TextUnit (&parent)[kPrivateFolderUnits]) {
  parent[0] = 0;
  if (RunsElevated()) {
    UINT n = GetSystemWindowsDirectoryW(parent, kPrivateFolderUnits);
    if (n == 0 || n >= kPrivateFolderUnits) return false;
    if (parent[n - 1] != L'\\' && !TextAppend(parent, L"\\")) return false;
    return TextAppend(parent, L"Temp\\");
  }
  DWORD n = GetTempPathW(kPrivateFolderUnits, parent);
  if (n == 0 || n >= kPrivateFolderUnits) return false;
  return parent[n - 1] == L'\\' || TextAppend(parent, L"\\");
}

PrivateParentSource gPrivateFolderParent = PrivateFolderParent;

uint32_t MakePrivateFolder(PrivateFolder* folder, const TextUnit* prefix) {
  *folder = {};
  folder->Held = INVALID_HANDLE_VALUE;
  TextUnit parent[kPrivateFolderUnits], candidate[kPrivateFolderUnits];
  if (!gPrivateFolderParent(parent)) return ERROR_PATH_NOT_FOUND;
  uint32_t error = ERROR_FILENAME_EXCED_RANGE;
  for (int i = 0; i < kAttempts; ++i) {
    if (!TextCopy(candidate, parent) || !TextAppend(candidate, prefix) ||
        !AppendRandomName(candidate, kPrivateFolderUnits, kRandomDigits))
      return ERROR_FILENAME_EXCED_RANGE;
    error = CreateProtectedFolder(candidate, kPrivateFolderSddl);
    if (error == ERROR_ALREADY_EXISTS) continue;
    if (error != 0) return error;
    HANDLE held = HoldFolder(candidate, &error);
    FileIdentity identity;
    if (held == INVALID_HANDLE_VALUE || !GetFileIdentity(held, &identity) ||
        !TextCopy(folder->Path, candidate) || !TextAppend(folder->Path, L"\\")) {
      if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
      RemoveDirectoryW(candidate);
      return error != 0 ? error : ERROR_FILENAME_EXCED_RANGE;
    }
    folder->Held = held;
    folder->Identity = identity;
    return 0;
  }
  return error;
}

uint32_t WritePrivateFile(PrivateFolder* folder, const TextUnit* name, const FileContents& contents,
                          uint32_t size) {
  if (folder->Held == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  if (folder->FileCount >= static_cast<int32_t>(kPrivateFiles)) return ERROR_TOO_MANY_OPEN_FILES;
  PrivateFile& file = folder->Files[folder->FileCount];
  TextUnit path[kPrivateFolderUnits];
  if (!TextCopy(file.Name, name) || !TextCopy(path, folder->Path) || !TextAppend(path, name))
    return ERROR_FILENAME_EXCED_RANGE;
  // A new file: nothing of that name may be there, a link included.
  HANDLE written = CreateFileW(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (written == INVALID_HANDLE_VALUE) return GetLastError() != 0 ? GetLastError() : ERROR_OPEN_FAILED;
  uint32_t error = WriteContents(written, contents, size);
  if (error == 0 && !GetFileIdentity(written, &file.Identity)) error = GetLastError();
  if (error != 0) DeleteByHandle(written);
  if (!CloseHandle(written) && error == 0) error = GetLastError();
  if (error != 0) return error;
  // Held again before anything uses it, and only if it is still the file
  // written here.
  file.Held = OpenInPlace(path, GENERIC_READ, FILE_SHARE_READ, false, true, &error);
  FileIdentity held;
  if (file.Held != INVALID_HANDLE_VALUE &&
      !(GetFileIdentity(file.Held, &held) && SameFile(held, file.Identity))) {
    CloseHandle(file.Held);
    file.Held = INVALID_HANDLE_VALUE;
    error = kNotInPlaceError;
  }
  // Counted even when it could not be held: it is removed all the same.
  ++folder->FileCount;
  return file.Held != INVALID_HANDLE_VALUE ? 0 : error;
}

void RemovePrivateFolder(PrivateFolder* folder) {
  if (folder->Held == INVALID_HANDLE_VALUE || folder->Path[0] == 0) return;
  for (int32_t i = 0; i < folder->FileCount; ++i) {
    PrivateFile& file = folder->Files[i];
    if (file.Held != INVALID_HANDLE_VALUE) CloseHandle(file.Held);
    file.Held = INVALID_HANDLE_VALUE;
    TextUnit path[kPrivateFolderUnits];
    if (TextCopy(path, folder->Path) && TextAppend(path, file.Name))
      DeleteHeld(path, file.Identity, false);
  }
  folder->FileCount = 0;
  CloseHandle(folder->Held);
  folder->Held = INVALID_HANDLE_VALUE;
  TextUnit path[kPrivateFolderUnits];
  TextCopy(path, folder->Path);
  size_t n = TextLength(path, kPrivateFolderUnits);
  if (n > 0) path[n - 1] = 0;  // its "\"
  DeleteHeld(path, folder->Identity, true);
  folder->Path[0] = 0;
}

PrivateFolder* PrivateRunFolder(uint32_t* error) {
  *error = 0;
  if (gRunFolderMade) return &gRunFolder;
  *error = MakePrivateFolder(&gRunFolder, L"taviro-");
  if (*error != 0) return nullptr;
  gRunFolderMade = true;
  atexit(AtExit);
  return &gRunFolder;
}

void RemovePrivateRunFolder() {
  if (!gRunFolderMade) return;
  gRunFolderMade = false;
  RemovePrivateFolder(&gRunFolder);
}
