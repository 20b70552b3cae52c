// The private folder for what the setup runs: a download folder belongs to
// whoever downloaded the setup, and so would anything started from there
// with administrator rights.
#include <windows.h>
#include <stdlib.h>

#include "private_folder.h"
#include "protected_folder.h"
#include "random_win.h"

namespace {

// 32 random digits of five bits: 160 bits nobody can guess.
constexpr size_t kRandomDigits = 32;
// Names taken already (by chance or by someone who guessed) are passed over.
constexpr int kAttempts = 8;
constexpr size_t kEntryUnits = MAX_PATH;

TextUnit gFolder[kPrivateFolderUnits];
bool gMade;

bool ComposeCandidate(TextUnit (&out)[kPrivateFolderUnits]) {
  DWORD n = GetTempPathW(kPrivateFolderUnits, out);
  if (n == 0 || n >= kPrivateFolderUnits) return false;
  if (out[n - 1] != L'\\' && !TextAppend(out, L"\\")) return false;
  return TextAppend(out, L"taviro-") && AppendRandomName(out, kPrivateFolderUnits, kRandomDigits);
}

// A program that has just ended lets go of its file and its current
// folder only a moment later (measured under Wine: 100 ms): so long it is
// waited for, no longer.
constexpr int kRemoveAttempts = 20;
constexpr DWORD kRemovePauseMs = 50;

// Deleted now or, failing that, at the next restart.
void DeleteOrSchedule(const TextUnit* path, bool folder) {
  for (int i = 0; i < kRemoveAttempts; ++i) {
    if (folder ? RemoveDirectoryW(path) : DeleteFileW(path)) return;
    DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) break;
    Sleep(kRemovePauseMs);
  }
  MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

void AtExit() { RemovePrivateRunFolder(); }

}  // namespace

const TextUnit* PrivateRunFolder(uint32_t* error) {
  *error = 0;
  if (gMade) return gFolder;
  TextUnit candidate[kPrivateFolderUnits];
  for (int i = 0; i < kAttempts; ++i) {
    if (!ComposeCandidate(candidate)) {
      *error = ERROR_FILENAME_EXCED_RANGE;
      return nullptr;
    }
    *error = CreateProtectedFolder(candidate, kPrivateFolderSddl);
    if (*error == ERROR_ALREADY_EXISTS) continue;
    if (*error != 0 || !TextCopy(gFolder, candidate) || !TextAppend(gFolder, L"\\")) break;
    gMade = true;
    atexit(AtExit);
    return gFolder;
  }
  if (*error == 0) *error = ERROR_FILENAME_EXCED_RANGE;
  return nullptr;
}

void RemovePrivateRunFolder() {
  if (!gMade) return;
  gMade = false;
  // The folder is ours alone: nobody else can have put a link into it, so
  // its listing is what the setup wrote. It holds no sub-folders.
  TextUnit pattern[kEntryUnits];
  if (TextCopy(pattern, gFolder) && TextAppend(pattern, L"*")) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(pattern, &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        TextUnit path[kEntryUnits];
        if (!TextCopy(path, gFolder) || !TextAppend(path, entry.cFileName)) continue;
        SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);  // a hidden or read-only entry
        DeleteOrSchedule(path, false);
      } while (FindNextFileW(find, &entry));
      FindClose(find);
    }
  }
  size_t n = TextLength(gFolder, kPrivateFolderUnits);
  if (n > 0) gFolder[n - 1] = 0;  // its "\"
  DeleteOrSchedule(gFolder, true);
}
