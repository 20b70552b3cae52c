// Composition of target folders and paths by plain concatenation.
#include "target_path.h"

// With installDir "C:\App\" and SubFolder "bin" the result is "C:\App\bin\"; an empty SubFolder
// gives "C:\App\\". For locations other than these two, `out` stays empty and the call succeeds.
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
  // A failed append may leave the earlier parts in `out`; clearing it keeps a caller from using a
  // cut-off folder.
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

// Length without trailing separators: "C:\App\\" counts as 6 units, the same as "C:\App".
size_t FolderUnits(const TextUnit* folder) {
  // The empty sub-folder's doubled separator names the folder before it.
  size_t n = TextLength(folder, kTargetPathUnits);
  while (n > 0 && folder[n - 1] == '\\') --n;
  return n;
}

// The folder has a limit of its own besides the one for the whole path, so a short file name does
// not excuse a folder that is too long.
bool TargetFitsSystemLimits(const TextUnit* folder, const TextUnit* path) {
  return FolderUnits(folder) <= kMaxFileFolderUnits &&
         TextLength(path, kTargetPathUnits) <= kMaxTargetPathUnits;
}

namespace {

// Calls `each(entry)` for every entry of a checked container.
template <typename F>
void ForEachEntry(const PayloadContainer* container, F each) {
  if (container == nullptr) return;
  PayloadEntry entry;
  uint32_t position = kContainerCountSize;
  for (int32_t i = 0; i < container->EntryCount; ++i) {
    // An unreadable entry ends the walk silently, which is why the container must have been
    // checked before.
    if (!ReadPayloadEntry(*container, position, &entry, &position, nullptr)) return;
    if (!each(entry)) return;
  }
}

}  // namespace

// Adds up the data sizes by destination; a null container needs nothing. The sums are 64-bit
// because several 32-bit sizes can together pass 4 GB.
PayloadNeeds MeasurePayload(const PayloadContainer* container) {
  PayloadNeeds needs = {0, 0, 0};
  ForEachEntry(container, [&](const PayloadEntry& e) {
    uint64_t* sum = e.Location == LOC_INSTALL_DIR  ? &needs.InstallDirBytes
                    : e.Location == LOC_SYSTEM_DIR ? &needs.SystemDirBytes
                                                   : &needs.CurrentDirBytes;
    *sum += e.DataSize;
    return true;
  });
  return needs;
}

// The folder itself is tested first, so one that is too long is refused even with a null
// container. Only entries bound for the install folder are composed, and the first that does not
// fit ends the walk.
bool InstallDirTargetsFit(const PayloadContainer* container, const TextUnit* installDir) {
  bool fit = FolderUnits(installDir) <= kMaxCreatedFolderUnits;
  ForEachEntry(container, [&](const PayloadEntry& e) {
    TextUnit folder[kTargetPathUnits], path[kTargetPathUnits];
    if (e.Location == LOC_INSTALL_DIR &&
        !(ComposeTargetFolder(e, installDir, T16(""), folder) &&
          ComposeTargetPath(e, installDir, T16(""), path) && TargetFitsSystemLimits(folder, path)))
      fit = false;
    return fit;
  });
  return fit;
}
