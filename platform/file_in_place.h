// Files and folders reached by handle where an elevated program works on
// what someone else may have named: opened without following a link at
// their last level, checked to be where their name says, removed by that
// handle, never by a name looked up again.
#pragma once

#include <windows.h>

#include <stdint.h>

#include "text.h"

// The error of a refusal below: the name leads somewhere else (a link, a
// junction on the way, a second name of the same file).
constexpr uint32_t kNotInPlaceError = ERROR_CANT_RESOLVE_FILENAME;

// Whether `handle` is the file or folder that `path` names, in that place:
// its final path (every link and junction on the way resolved) is the full
// path of `path`, compared as the file system compares names.
bool HandleIsAt(HANDLE handle, const TextUnit* path);

// Opens the existing file `path` (a folder too, with `folder`) without
// following a reparse point at its last level. Refused, with
// kNotInPlaceError: a reparse point, a folder where a file is wanted (or
// the reverse), a file of more than one name when `oneName`, anything not
// at `path` (HandleIsAt). INVALID_HANDLE_VALUE and the reason in `error`.
HANDLE OpenInPlace(const TextUnit* path, DWORD access, DWORD share, bool folder, bool oneName,
                   uint32_t* error);

// The same for a file that may not exist yet: an existing one as
// OpenInPlace opens it, else a new one made here (never through a link
// left at the name).
HANDLE OpenOrCreateInPlace(const TextUnit* path, DWORD access, DWORD share, bool oneName,
                           uint32_t* error);

// What tells one file from another on its volume, as long as it exists.
struct FileIdentity {
  uint32_t Volume;
  uint32_t IndexHigh;
  uint32_t IndexLow;
};
bool GetFileIdentity(HANDLE handle, FileIdentity* identity);
bool SameFile(const FileIdentity& a, const FileIdentity& b);

// Marks the file or empty folder that `handle` (opened with DELETE and
// FILE_WRITE_ATTRIBUTES) holds for deletion, a read-only file's attribute
// cleared first: it goes when its last handle is closed.
bool DeleteByHandle(HANDLE handle);
