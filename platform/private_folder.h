// The setup's private folder: where the files it runs (location 0 of the
// payload) are written, under the temporary folder, with a name nobody can
// guess and an access list no other user can change.
#pragma once

#include <stdint.h>

#include "text.h"

constexpr size_t kPrivateFolderUnits = 200;

// Makes a new private folder (no existing folder is ever taken), `folder`
// its path without a trailing "\". 0 on success, else the system's error.
// The caller removes it.
uint32_t MakePrivateFolder(TextUnit (&folder)[kPrivateFolderUnits]);

// The folder, with its trailing "\", made on the first call and the same
// afterwards; null when it cannot be made (`error` then says why). A
// folder made here is removed when the process ends.
const TextUnit* PrivateRunFolder(uint32_t* error);

// Deletes what the folder holds and the folder itself; what cannot be
// deleted now (a program still running from it) is deleted at the next
// restart. Nothing when no folder was made.
void RemovePrivateRunFolder();
