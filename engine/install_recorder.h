// Collects the installation record while the setup program works, and
// writes it into the installation folder at the end. Each call is one line
// at the place where the thing it records is made; a call that does not
// fit the record leaves it out and marks the record as incomplete.
#pragma once

#include <windows.h>

#include <stdint.h>

#include "install_record.h"
#include "payload_format.h"


// EnsureFolderPath, recording each level it creates.
// `madeNow` (when given): whether this call made the folder's last level
// itself, so that no file was in it before.
bool EnsureFolderPathRecorded(const TextUnit* path, bool* madeNow = nullptr);

// Records each level of `path` beyond its first `existing` units (as
// ExistingFolderUnits counted them before the folder was made) that now
// exists: the folders a creation made.
void RecordCreatedFolders(const TextUnit* path, size_t existing);

// A payload entry written whole to `path`, or found there already: its size
// and SHA-256 (taken as its bytes went by). Files of the installation
// folder and the system folder only: those the setup writes to run
// (location 0) are its own temporary files. `shared`: a runtime library
// other programs use too, never to be removed.
void RecordWrittenFile(const TextUnit* path, const PayloadEntry& entry, bool shared,
                       const uint8_t (&sha256)[kRecordDigestBytes]);

// A library whose DllRegisterServer was called.
void RecordRegisteredLibrary(const TextUnit* path);

// A shell link file that was saved (recorded when it is there).
void RecordLink(const TextUnit* linkPath);

// Before `path` is created or opened under HKEY_LOCAL_MACHINE: the first
// level that does not exist yet is recorded as a created key.
void RecordMachineKeyToOpen(const TextUnit* path);
// A value set under the key `keyPath` (below HKEY_LOCAL_MACHINE; null
// `name`: the default value).
void RecordMachineValue(const TextUnit* keyPath, const TextUnit* name);

// Writes the record (merged with an earlier, sound one of the same folder,
// less the earlier files it had that this installation removed) into
// InstallDir when anything was recorded. A record that cannot be written,
// or that is incomplete, is a failed item of the installation.
void WriteInstallRecord();

// The record as WriteInstallRecord wrote it; null when it wrote none.
const char* WrittenRecord(size_t* size);

// Reads the record file at `path` whole into `bytes`; 0 when there is none,
// it cannot be read or it does not fit `capacity` (no record is larger).
size_t ReadRecordFile(const TextUnit* path, char* bytes, size_t capacity);
