// The private folder for what the setup runs: a download folder belongs to
// whoever downloaded the setup, and so would anything started from there
// with administrator rights.
#include <windows.h>
#include <stdlib.h>

#include "file_system.h"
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
// folder only a moment later: so long it is waited for, no longer.
constexpr int kRemoveAttempts = 20;

void AtExit() { RemovePrivateRunFolder(); }

}  // namespace

uint32_t MakePrivateFolder(TextUnit (&folder)[kPrivateFolderUnits]) {
  uint32_t error = ERROR_FILENAME_EXCED_RANGE;
  for (int i = 0; i < kAttempts; ++i) {
    if (!ComposeCandidate(folder)) return ERROR_FILENAME_EXCED_RANGE;
    error = CreateProtectedFolder(folder, kPrivateFolderSddl);
    if (error != ERROR_ALREADY_EXISTS) return error;
  }
  return error;
}

const TextUnit* PrivateRunFolder(uint32_t* error) {
  *error = 0;
  if (gMade) return gFolder;
  *error = MakePrivateFolder(gFolder);
  if (*error == 0 && !TextAppend(gFolder, L"\\")) *error = ERROR_FILENAME_EXCED_RANGE;
  if (*error != 0) return nullptr;
  gMade = true;
  atexit(AtExit);
  return gFolder;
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
        DeleteNowOrAtRestart(path, false, kRemoveAttempts);
      } while (FindNextFileW(find, &entry));
      FindClose(find);
    }
  }
  size_t n = TextLength(gFolder, kPrivateFolderUnits);
  if (n > 0) gFolder[n - 1] = 0;  // its "\"
  DeleteNowOrAtRestart(gFolder, true, kRemoveAttempts);
}
