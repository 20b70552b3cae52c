// Whether a typed installation folder can hold the product: checked on the
// real file system before the folder page moves on.
#pragma once

#include <stdint.h>

#include "setup_profile.h"
#include "target_path.h"
#include "text.h"

enum InstallFolderVerdict {
  kFolderUsable,
  kFolderInvalid,   // a file on the way, a device, no such drive or share, a CD drive
  kFolderRoot,      // a drive or share itself
  kFolderTooLong,   // some install-folder target of the payload would not fit
  kFolderNoSpace,   // its volume has too little free space for the payload
  kFolderSystem,    // the Windows folder or below it, or a network folder
  kFolderUsersMayChange,  // it (or the folder it would be made in) lets standard users change it
};

struct FolderSpace {
  uint64_t Needed;     // what the payload writes on the folder's volume
  uint64_t Available;  // free to this user there
};

// Checks `installDir`, as NormalizeInstallDir made it (absolute, ending in
// "\"), against the file system and the checked payload's summary (null:
// nothing to install). `space` is filled for kFolderNoSpace.
InstallFolderVerdict CheckInstallFolder(const TextUnit* installDir, const PayloadSummary* payload,
                                        FolderSpace* space);

// The folder proposed for the installation: that of the product's earlier
// installation (its uninstall entry's InstallLocation) where there is one,
// else the Windows folder's drive, then DefaultFolderTail.
void DefaultInstallFolder(TextUnit (&folder)[kInstallDirUnits]);

// A typed folder as the folder page takes it (and /D=): NormalizeInstallDir,
// then CheckInstallFolder against the checked payload. `folder` holds the
// normalized text for kFolderUsable.
InstallFolderVerdict AcceptInstallFolder(const TextUnit* typed,
                                         TextUnit (&folder)[kInstallDirUnits], FolderSpace* space);

// Makes gInstallState.InstallDir ready for the worker, in the wizard and
// silently alike: every missing folder along it made with the installation
// folder's access list (EnsureInstallFolder) and recorded, so the
// uninstaller removes them again; an earlier installation in another
// folder taken to go once this one is whole. An existing folder is never
// cleared. `existing` gets how many units of it existed before: what is
// kept when nothing was installed (RemoveEmptyFolders). False, and the log
// says so, when it cannot be made (a level that was missing turned up made
// by someone else included).
bool PrepareInstallFolder(size_t* existing);
