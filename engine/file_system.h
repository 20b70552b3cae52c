// Folder and process helpers of the installation engine. Each call is
// complete in itself and works in buffers of its own.
#pragma once

#include <stdint.h>

#include "text.h"

constexpr size_t kPathCopyUnits = 260;       // MAX_PATH
constexpr size_t kBuiltFolderUnits = 256;    // EnsureFolderPath's walk
constexpr size_t kListingPatternUnits = 256;
constexpr size_t kEntryPathUnits = 260;

// True when `path`, with one trailing "\" or "/" removed, names an existing
// folder. A path that does not fit 259 units is refused: false.
bool FolderExists(const TextUnit* path);

// True when `path` names an existing file (not a folder).
bool FileExists(const TextUnit* path);

// Creates every missing folder along `path` (one trailing separator
// removed; only "\" separates folder names inside it). Folders it creates
// get normal attributes; existing ones are left as they are. True when the
// folder exists at the end. A path longer than 255 units once stripped is
// refused: false, nothing created.
bool EnsureFolderPath(const TextUnit* path);

// How many leading units of `path` (one trailing separator removed) name a
// folder that exists, counted to the end of a level: 0 when none does.
size_t ExistingFolderUnits(const TextUnit* path);

// Removes the empty folder `path` (one trailing separator removed), then
// each parent, as long as it is longer than `keepUnits` units and empty:
// undoes EnsureFolderPath where nothing was written into what it created.
void RemoveEmptyFolders(const TextUnit* path, size_t keepUnits);

// Deletes every file below `folder` (no trailing separator), at all depths,
// leaving the folders. Returns 0 when a deletion at this level failed (the
// level stops there), else 1; 1 also when the folder cannot be listed or
// its listing pattern does not fit 255 units (nothing deleted).
int ClearFolder(const TextUnit* folder);

// Writes `size` bytes to a new temporary file beside `target` (a random
// name, created only where nothing of that name is, "tvr*.tmp"), flushes it
// where `target` exists and, by the same handle, renames it over `target`:
// no step goes by a name another process could swap between two steps. An
// existing target's read-only, hidden and system attributes are cleared for
// the rename (the system refuses to replace such a file) and put back if it
// fails. 0 on success, else the system's error number; on failure the
// temporary file is gone and an earlier target is as it was, byte for byte.
uint32_t ReplaceFileSafely(const TextUnit* target, const void* data, uint32_t size);

// A file's bytes handed out in order, piece by piece (a decoded payload
// entry). Next gives the next piece; false when the bytes cannot be had.
struct FileContents {
  bool (*Next)(void* context, const void** piece, uint32_t* size);
  void* Context;
};

// ReplaceFileSafely with the `size` bytes taken from `contents` as they
// are written into the temporary file; contents that end early or give out
// fail the write with ERROR_INVALID_DATA, leaving no trace either.
uint32_t ReplaceFileFrom(const TextUnit* target, const FileContents& contents, uint32_t size);

// Deletes the temporary files of ReplaceFileSafely's naming (tvr*.tmp)
// that an ended installation left in the folder `prefix` names (empty, or
// ending in "\"; empty is the current folder). A file that is open, or
// read-only, stays. The folder of the previous call is not listed again.
void RemoveStaleTemporaries(const TextUnit* prefix);

// The rename ReplaceFileSafely makes: `file` (a HANDLE opened with DELETE)
// renamed over `to`, replacing it. Tests put one in that behaves as Windows
// does where Wine does not. Nonzero on success, else the error is the
// thread's last error.
typedef int(__stdcall* ReplacingRename)(void* file, const TextUnit* to);
extern ReplacingRename gReplacingRename;
// The system's own: SetFileInformationByHandle with FileRenameInfo.
int __stdcall RenameOverByHandle(void* file, const TextUnit* to);

// The flush of the new file before that rename (FlushFileBuffers); tests put
// in one that fails, as a disk that loses the write would.
typedef int(__stdcall* ReplacingFlush)(void* file);
extern ReplacingFlush gReplacingFlush;

// The id of a running process whose executable's file name equals `name`
// exactly (case-sensitive), from a fresh snapshot; -1 when there is none.
int32_t FindProcessByName(const TextUnit* name);

// The same for processes created at or after `since` (FILETIME units, UTC):
// those a process started then may have handed over to. A process whose
// creation time cannot be read counts as one of them.
int32_t FindProcessByNameSince(const TextUnit* name, uint64_t since);
