// Composition of target folders and paths by plain concatenation.
#include "target_path.h"

bool ComposeTargetFolder(const PayloadEntry& entry, const TextUnit* installDir,
                         const TextUnit* systemDir, TextUnit (&out)[kTargetPathUnits]) {
  out[0] = 0;
  bool fits = true;
  if (entry.Location == LOC_INSTALL_DIR) {
    fits = TextAppend(out, installDir) && TextAppend(out, entry.SubFolder) &&
           TextAppend(out, T16("\\"));
  } else if (entry.Location == LOC_SYSTEM_DIR) {
    // An unknown system folder must not turn into the drive's root.
    fits = systemDir[0] != 0 && TextAppend(out, systemDir) && TextAppend(out, T16("\\"));
  }
  if (!fits) out[0] = 0;
  return fits;
}

bool ComposeTargetPath(const PayloadEntry& entry, const TextUnit* installDir,
                       const TextUnit* systemDir, TextUnit (&out)[kTargetPathUnits]) {
  if (!ComposeTargetFolder(entry, installDir, systemDir, out) ||
      !TextAppend(out, entry.FileName)) {
    out[0] = 0;
    return false;
  }
  return true;
}
