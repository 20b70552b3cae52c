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

// The limits Windows keeps (Wine does not): a folder it creates fits 248
// units (CreateDirectoryW), a folder that gets a file fits 246 (room for a
// temporary file of 8.3 shape beside the file), a file's path 255. Folders
// are counted without the separators at their end.
constexpr size_t kMaxCreatedFolderUnits = 248;
constexpr size_t kMaxFileFolderUnits = 246;
constexpr size_t kMaxTargetPathUnits = kTargetPathUnits - 1;

// The length of `folder` without the separators at its end.
size_t FolderUnits(const TextUnit* folder);

// Whether a composed target folder and path keep those limits.
bool TargetFitsSystemLimits(const TextUnit* folder, const TextUnit* path);

// What the payload writes, by where it lands, from the container itself.
struct PayloadNeeds {
  uint64_t InstallDirBytes;  // location 1
  uint64_t SystemDirBytes;   // location 2
  uint64_t CurrentDirBytes;  // every other location
};

// What the pages need to know of a checked payload, gathered by the
// whole-payload check as it reads the entries, so that nothing has to read
// (or decode) the container again.
struct PayloadSummary {
  int32_t EntryCount;            // 0 for a count of 0 or less
  PayloadNeeds Needs;            // DataSize summed by where it lands
  size_t LongestInstallDirTail;  // units after InstallDir of the longest location-1 path; 0: none
  size_t LongestSubFolder;       // units of the longest location-1 SubFolder; 0: none
  bool FilesInInstallDir;        // a location-1 entry with no SubFolder
};

// Adds one entry of the container to `summary`.
void SummarizeEntry(const PayloadEntry& entry, PayloadSummary* summary);
// The same from the entry's location, data size and its texts' lengths.
void SummarizeEntryParts(int32_t location, uint32_t dataSize, size_t subFolderUnits,
                         size_t fileNameUnits, PayloadSummary* summary);

// Whether `installDir` fits as a folder to create, and every location-1
// entry's target fits, composed on it exactly as the worker composes it,
// within the system's limits. A payload of no such entries (or null) fits
// wherever the folder does.
bool InstallDirTargetsFit(const PayloadSummary* summary, const TextUnit* installDir);
