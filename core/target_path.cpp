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

size_t FolderUnits(const TextUnit* folder) {
  // The empty sub-folder's doubled separator names the folder before it.
  size_t n = TextLength(folder, kTargetPathUnits);
  while (n > 0 && folder[n - 1] == '\\') --n;
  return n;
}

bool TargetFitsSystemLimits(const TextUnit* folder, const TextUnit* path) {
  return FolderUnits(folder) <= kMaxFileFolderUnits &&
         TextLength(path, kTargetPathUnits) <= kMaxTargetPathUnits;
}

void SummarizeEntry(const PayloadEntry& entry, PayloadSummary* summary) {
  SummarizeEntryParts(entry.Location, entry.DataSize, TextLength(entry.SubFolder, kSubFolderUnits),
                      TextLength(entry.FileName, kFileNameUnits), summary);
}

void SummarizeEntryParts(int32_t location, uint32_t dataSize, size_t sub, size_t fileNameUnits,
                         PayloadSummary* summary) {
  ++summary->EntryCount;
  PayloadNeeds& needs = summary->Needs;
  uint64_t* sum = location == LOC_INSTALL_DIR  ? &needs.InstallDirBytes
                  : location == LOC_SYSTEM_DIR ? &needs.SystemDirBytes
                                               : &needs.CurrentDirBytes;
  *sum += dataSize;
  if (location != LOC_INSTALL_DIR) return;
  // SubFolder + "\" + FileName, as ComposeTargetPath appends them.
  size_t tail = sub + 1 + fileNameUnits;
  if (tail > summary->LongestInstallDirTail) summary->LongestInstallDirTail = tail;
  if (sub > summary->LongestSubFolder) summary->LongestSubFolder = sub;
  if (sub == 0) summary->FilesInInstallDir = true;
}

// The same limits ComposeTargetFolder, ComposeTargetPath and
// TargetFitsSystemLimits give each entry, from the longest of them: a
// SubFolder never ends in "\", so a file's folder is InstallDir and the
// SubFolder, or InstallDir alone (its separators at the end not counted).
bool InstallDirTargetsFit(const PayloadSummary* summary, const TextUnit* installDir) {
  const size_t folder = FolderUnits(installDir), units = TextLength(installDir, kTargetPathUnits);
  bool fit = folder <= kMaxCreatedFolderUnits;
  if (summary == nullptr) return fit;
  if (summary->LongestInstallDirTail != 0 &&
      units + summary->LongestInstallDirTail > kMaxTargetPathUnits)
    fit = false;
  if (summary->LongestSubFolder != 0 && units + summary->LongestSubFolder > kMaxFileFolderUnits)
    fit = false;
  if (summary->FilesInInstallDir && folder > kMaxFileFolderUnits) fit = false;
  return fit;
}
