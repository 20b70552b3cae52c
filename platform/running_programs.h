// Programs that run from a folder, found by the image path of each process:
// what must be closed before the files of that folder are replaced (or
// removed). Restart Manager would say more on Windows, but names nothing
// under Wine; the image path works on both.
#pragma once

#include <stdint.h>

#include "text.h"

constexpr size_t kRunningNamesUnits = 400;

// The file names of the processes, other than this one and the process
// `alsoPassOver` (0: none), whose executable lies in `folder` (an absolute
// path, its trailing "\" optional) or below it, separated by "、" in
// `names` (cut on purpose where they do not fit; they are only shown).
// Returns how many there are: 0 when none (or when the folder's full path
// cannot be had).
int32_t FindProgramsRunningFrom(const TextUnit* folder, TextUnit (&names)[kRunningNamesUnits],
                                uint32_t alsoPassOver = 0);

// The same for processes whose executable is the file `file` itself: a
// program that holds its own image open, so that it cannot be replaced.
int32_t FindProgramsRunningFile(const TextUnit* file, TextUnit (&names)[kRunningNamesUnits]);
