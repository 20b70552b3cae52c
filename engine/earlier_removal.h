// What an upgrade removes of the earlier installation once the new one has
// written everything: what the earlier record lists and the new
// installation did not make again, removed as the uninstaller removes it
// (record_removal.h), so that one installation of the product is left.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "install_record.h"

// An earlier installation's entries, as MergeRecords leaves them: `Merged`
// holds the new installation's `NewCount` entries, then the earlier ones
// the new installation did not make again.
struct EarlierLeftovers {
  const char* Merged;
  size_t Size;
  int32_t NewCount;
  const TextUnit* Folder;  // the earlier installation's folder
  bool Whole;              // it goes whole: its links and its record file too
};

// Removes each earlier file inside Folder that still matches its record
// (a changed one stays, and so does what the user put there; a shared one
// is never touched, nor one outside Folder), with Whole each earlier link
// and the record file, then the earlier folders once empty; the log names
// each file removed or kept. With `out` (begun, no entries yet), that gets
// Merged less what is gone. False when `out` cannot hold it.
bool RemoveEarlierLeftovers(const EarlierLeftovers& leftovers, RecordText* out);

// Before the first write, while the uninstall entry still names the
// earlier installation: where that is in another folder than InstallDir,
// its record is read and checked. One that is missing or damaged removes
// nothing, and the log says why.
void TakeEarlierInstallationElsewhere();

// After the installation has written everything, its record included: the
// earlier installation taken above is removed, and the log says so.
// Nothing of it where this installation is incomplete.
void RemoveEarlierInstallationElsewhere();
