// Checking and composing what the user types or picks on the folder and
// shortcut pages. Portable: no Win32.
#pragma once

#include <stdint.h>

#include "capacities.h"
#include "text.h"

// The typed installation folder, as InstallDir: an absolute path (drive
// "X:\" or "\\server\share"), no character that no folder name may hold,
// and a trailing "\" added when missing. False when it is none of that or
// does not fit 255 units with its "\"; `out` is then empty.
bool NormalizeInstallDir(const TextUnit* typed, TextUnit (&out)[kInstallDirUnits]);

// The length of the root of a folder NormalizeInstallDir took: "X:\" or
// "\\server\share\" (its "\" included).
size_t InstallDirRootLength(const TextUnit* installDir);

// Whether a folder NormalizeInstallDir took is only its root (a drive or a
// share), doubled separators after it included.
bool IsInstallDirRoot(const TextUnit* installDir);

// A size as a person writes it, in units of 1024: "950 KB", "6.7 MB",
// "12 MB", "1.5 GB"; one decimal below 10, whole numbers above. Rounded up
// for what is needed, down for what is available, so that a need never
// reads as less than it is.
constexpr size_t kSizeTextUnits = 24;
void FormatSize(uint64_t bytes, bool roundUp, TextUnit (&out)[kSizeTextUnits]);

// A Start-menu group: relative, at most 199 units, every level a name a
// folder can keep (nothing forbidden, no device name, no dot or space at
// its end, not "." or "..": the links must stay inside the Programs
// folder). The empty group (the Programs folder itself) is fine.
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
