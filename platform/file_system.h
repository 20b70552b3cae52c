// Folder and file helpers of the installation engine. Each call is
// complete in itself and works in buffers of its own.
#pragma once

#include <stdint.h>

#include "text.h"

constexpr size_t kPathCopyUnits = 260;       // MAX_PATH
constexpr size_t kBuiltFolderUnits = 256;    // EnsureFolderPath's walk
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

// A new file left under its temporary name, for the system to move over
// its target at the next restart.
struct ReplacedAtRestart {
  bool Pending;
  TextUnit Temporary[kPathCopyUnits];
};

// Bytes in memory, handed out as one piece (the struct is used up).
struct InMemory {
  const void* Data;
  uint32_t Size;
};
FileContents ContentsInMemory(InMemory* bytes);

// Writes the `size` bytes of `contents` through the open file handle
// `file`. 0, or the error: a short write is a full disk, contents that end
// early or give out ERROR_INVALID_DATA.
uint32_t WriteContents(void* file, const FileContents& contents, uint32_t size);

// ReplaceFileSafely with the `size` bytes taken from `contents` as they
// are written into the temporary file; contents that end early or give out
// fail the write with ERROR_INVALID_DATA, leaving no trace either. With
// `atRestart`, a target in use (held open by another program, or the image
// of a running program or a loaded library: the system refuses to replace
// it, ERROR_SHARING_VIOLATION) does not fail the write: the new file stays
// beside it, flushed, and the system is told to move it over the target at
// the next restart (MoveFileExW); `atRestart` then says where it is. With
// `sha256` (32 bytes) the bytes' SHA-256 is taken as they are written.
uint32_t ReplaceFileFrom(const TextUnit* target, const FileContents& contents, uint32_t size,
                         ReplacedAtRestart* atRestart = nullptr, uint8_t* sha256 = nullptr);

// ReplaceFileFrom, except that a file already at `target` with exactly
// these bytes is left as it is (`*unchanged`): compared piece by piece as
// the bytes come, held open meanwhile so that nobody writes it, and never
// written, flushed or moved. Where a byte differs the new file is made
// whole after all. `sha256` (32 bytes) gets the bytes' SHA-256 either way;
// bytes whose SHA-256 is not `expected` (when given) are damaged: the
// write fails with ERROR_CRC before anything is put in place.
// `inNewFolder`: the caller made the target's folder itself, so no earlier
// file is there to compare, flush or look for (each look at a name that is
// not there reads its whole folder under Wine).
uint32_t InstallFileFrom(const TextUnit* target, const FileContents& contents, uint32_t size,
                         const uint8_t* expected, uint8_t* sha256, bool* unchanged,
                         ReplacedAtRestart* atRestart = nullptr, bool inNewFolder = false);

// What ReadWholeFile found.
enum WholeFileRead {
  kReadWhole,    // the file, all of it, in the buffer
  kReadMissing,  // no such file
  kReadFailed,   // it cannot be read, or does not fit the buffer
};

// Reads the file at `path` into `buffer` (`capacity` bytes), `*size` bytes
// of it; a file of `capacity` bytes or more does not fit.
WholeFileRead ReadWholeFile(const TextUnit* path, char* buffer, size_t capacity, size_t* size);

// What DeleteNowOrAtRestart did.
enum DeleteOutcome {
  kDeletedNow,        // gone (also when it was gone already)
  kDeletedAtRestart,  // in use or refused now: deleted at the next restart
  kNotDeleted,        // it stays
};

// Deletes the file (its read-only and hidden attributes cleared first) or
// the empty folder `path`, trying `attempts` times a moment apart while it
// is in use (a program that has just ended lets go of its file a moment
// later); what still cannot be deleted is left to the next restart.
DeleteOutcome DeleteNowOrAtRestart(const TextUnit* path, bool folder, int attempts);

// Deletes the temporary files of ReplaceFileSafely's naming (tvr*.tmp)
// that an ended installation left in the folder `prefix` names (empty, or
// ending in "\"; empty is the current folder). A file that is open, or
// read-only, stays, and so does one the system is to move at the next
// restart (every one, where that list cannot be read whole). A folder
// listed once is not listed again.
void RemoveStaleTemporaries(const TextUnit* prefix);
