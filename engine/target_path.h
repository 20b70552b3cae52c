// Where a payload entry is written: its target folder and target path.
#pragma once

#include "payload_format.h"

constexpr size_t kTargetPathUnits = 256;
constexpr size_t kSystemDirUnits = 256;

// The folder prefix for `entry`:
//   location 1  installDir + SubFolder + "\"  (no separator inserted after
//               installDir, which is expected to end with one)
//   location 2  systemDir + "\"                (SubFolder ignored; refused
//               when systemDir is empty)
//   otherwise   empty: relative to the current directory
// A prefix that does not fit is refused: false, and `out` is empty.
bool ComposeTargetFolder(const PayloadEntry& entry, const TextUnit* installDir,
                         const TextUnit* systemDir, TextUnit (&out)[kTargetPathUnits]);

// The target folder followed by FileName; refused like the folder.
bool ComposeTargetPath(const PayloadEntry& entry, const TextUnit* installDir,
                       const TextUnit* systemDir, TextUnit (&out)[kTargetPathUnits]);
