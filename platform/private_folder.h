// Private folders: where an elevated program writes what it then starts
// (the setup's location-0 files, the uninstaller's copy of itself). Made
// new, of a name nobody can guess, with an access list no other user can
// change, under a parent no standard user may rename in or list when the
// program runs elevated. The folder and each file written into it are held
// open, so that neither can be renamed or replaced while they are in use,
// and they are removed by those handles alone.
#pragma once

#include <windows.h>

#include <stdint.h>

#include "file_in_place.h"
#include "file_system.h"
#include "text.h"

constexpr size_t kPrivateFolderUnits = MAX_PATH;
constexpr size_t kPrivateFileNameUnits = MAX_PATH;
constexpr size_t kPrivateFiles = 8;  // what one program writes there

struct PrivateFile {
  TextUnit Name[kPrivateFileNameUnits];
  FileIdentity Identity;
  HANDLE Held;  // read only, shared for reading alone
};

struct PrivateFolder {
  TextUnit Path[kPrivateFolderUnits];  // with its trailing "\"
  FileIdentity Identity;
  HANDLE Held;  // the folder, shared for anything but its deletion or renaming
  PrivateFile Files[kPrivateFiles];
  int32_t FileCount;
};

// Where private folders are made: the system's temporary folder
// (%SystemRoot%\Temp) when this process runs elevated, where standard users
// may add entries but neither list nor rename those of others; else the
// user's own temporary folder. With its trailing "\"; false when it cannot
// be had.
bool PrivateFolderParent(TextUnit (&parent)[kPrivateFolderUnits]);

// The parent MakePrivateFolder uses (PrivateFolderParent); a test host puts
// in one of its own choosing.
typedef bool (*PrivateParentSource)(TextUnit (&parent)[kPrivateFolderUnits]);
extern PrivateParentSource gPrivateFolderParent;

// Makes a new folder `prefix` + 32 random characters under
// PrivateFolderParent, with the private access list (Administrators and
// SYSTEM full control, the signed-in user read and execute), and holds it.
// 0, or the system's error number.
uint32_t MakePrivateFolder(PrivateFolder* folder, const TextUnit* prefix);

// Writes `size` bytes of `contents` into a new file `name` of the folder,
// then holds it: read only, sharing reading alone, so that until it is
// removed nobody writes, renames or deletes it (it may still be started or
// opened). 0, or the system's error number; a failed write leaves nothing.
uint32_t WritePrivateFile(PrivateFolder* folder, const TextUnit* name, const FileContents& contents,
                          uint32_t size);

// Removes by their handles the files this process wrote into the folder,
// then the folder: never what a listing finds, never by a name looked up
// again. What cannot be deleted now (a program still running from it) is
// left to the next restart. Nothing when no folder was made.
void RemovePrivateFolder(PrivateFolder* folder);

// The setup's own private folder for location 0 ("taviro-" and the random
// characters), made on the first call and the same afterwards, removed when
// the process ends; null when it cannot be made (`error` then says why).
PrivateFolder* PrivateRunFolder(uint32_t* error);
void RemovePrivateRunFolder();
