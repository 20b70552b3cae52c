// Folders created with an access list of their own, nothing inherited from
// where they stand: what an elevated setup writes and then runs, no other
// user may change.
#pragma once

#include <stdint.h>

#include "text.h"

// Administrators and SYSTEM full control, the signed-in user read and
// execute: the private folder the setup runs programs from.
extern const TextUnit kPrivateFolderSddl[];
// Administrators and SYSTEM full control, Users read and execute: as the
// system's Program Files folder has it.
extern const TextUnit kInstallFolderSddl[];

// Creates the folder `path` (no trailing separator needed) with the access
// list `sddl` describes. 0 on success, else the system's error number
// (ERROR_ALREADY_EXISTS for anything already there under that name).
uint32_t CreateProtectedFolder(const TextUnit* path, const TextUnit* sddl);

// The installation folder (a drive path, as NormalizeInstallDir takes it):
// every missing folder along `installDir` made with kInstallFolderSddl, so
// that the shallowest one made, which all below it inherit from, is no
// standard user's to rename or replace. A folder that exists is left as it
// is. True when the folder exists at the end; false also when a level
// that was missing turns up made by someone else.
bool EnsureInstallFolder(const TextUnit* installDir);

// The creation CreateProtectedFolder makes (CreateDirectoryW); tests put
// one in that keeps the descriptor it is given, which Wine does not.
typedef int(__stdcall* FolderCreation)(const TextUnit* path, void* securityAttributes);
extern FolderCreation gFolderCreation;
