// Whether standard users may change a folder: what an elevated setup must
// not install into, nor make its folders in.
#pragma once

#include <windows.h>

#include "text.h"

enum FolderUse {
  kFolderUsedAsIs,      // the folder itself receives the files
  kFolderParentOfNew,   // a folder is made in it, with an access list of its own
};

// Whether the access list of `descriptor` lets one of the groups every
// standard user is in (Everyone, Authenticated Users, Users, Interactive)
// write into the folder, add files or folders to it, delete in it or change
// its access list or owner. A folder only made in (kFolderParentOfNew)
// may let them add folders: every drive's root does, and the folder made in
// it is new and carries its own list. No access list at all lets anyone.
bool UsersMayChange(PSECURITY_DESCRIPTOR descriptor, FolderUse use);

// The same for the folder `path` as the system reports its access list;
// a list that cannot be read counts as one they may change.
bool FolderUsersMayChange(const TextUnit* path, FolderUse use);
