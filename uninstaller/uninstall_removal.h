// What the demo's uninstaller removes, from the installation record, and
// what it keeps.
#pragma once

#include "install_record.h"

constexpr size_t kKeptItems = 6;  // kept by name; later ones only counted

enum KeptReason {
  kKeptChanged,     // a recorded file whose size or SHA-256 no longer matches
  kKeptInUse,       // could not be deleted now; left to the next restart
  kKeptNotDeleted,  // could not be deleted
};

struct KeptItem {
  TextUnit Path[kRecordPathUnits];
  KeptReason Reason;
};

struct Removal {
  const char* Record;  // a sound record (CheckRecord)
  size_t RecordSize;
  const TextUnit* Uninstaller;  // the program the user started: removed last, by RemoveLast
  KeptItem Kept[kKeptItems];
  int32_t KeptCount;
};

// Removes what the record lists but the uninstaller itself and the
// folders: links, registry values and created keys, registered libraries
// (after their DllUnregisterServer) and files that still match the record.
// Shared files are never touched.
void RemoveRecorded(Removal* removal);

// Whether the uninstaller's own file still matches its record entry (false
// also when the record does not list it): it is kept otherwise.
bool UninstallerMatches(Removal* removal);

// Deletes a file, or when it is in use leaves it to the next restart; what
// remains is kept, with its reason.
void DeleteOrKeep(Removal* removal, const TextUnit* path);

// Once the uninstaller's own process has ended: its file (when it
// matched), then the recorded folders that are empty, deepest first. A
// folder that holds files of the user stays, with them.
void RemoveLast(Removal* removal, bool removeUninstaller);

void Keep(Removal* removal, const TextUnit* path, KeptReason reason);
