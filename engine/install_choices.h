// Checking and composing what the user types or picks on the folder and
// shortcut pages. Portable: no Win32.
#pragma once

#include "setup_profile.h"
#include "text.h"

// The typed installation folder, as InstallDir: an absolute path (drive
// "X:\" or "\\server\share"), no character that no folder name may hold,
// and a trailing "\" added when missing. False when it is none of that or
// does not fit 255 units with its "\"; `out` is then empty.
bool NormalizeInstallDir(const TextUnit* typed, TextUnit (&out)[kInstallDirUnits]);

// A Start-menu group: relative, at most 199 units, no character no folder
// name may hold, no "." or ".." level (the links must stay inside the
// Programs folder). The empty group (the Programs folder itself) is fine.
bool IsValidGroupName(const TextUnit* group);

enum GroupBrowseResult {
  kGroupBrowseProgramsItself,  // show GroupName again
  kGroupBrowseComposed,        // `out` holds the nested group
  kGroupBrowseOutside,         // not under ProgramsDir: change nothing
  kGroupBrowseInvalid,         // the nested group does not fit or is invalid
};

// What a group browse that picked `chosen` makes of `group`: the part of
// `chosen` after `programsDir` and "\" (compared without regard to ASCII
// case), "\", then `group`.
GroupBrowseResult ComposeBrowsedGroup(const TextUnit* chosen, const TextUnit* programsDir,
                                      const TextUnit* group, TextUnit (&out)[kGroupNameUnits]);
