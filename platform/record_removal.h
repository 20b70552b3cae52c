// Removing what an installation record lists, and what is kept: the
// uninstaller's whole removal, and the setup's of what an earlier
// installation left behind an upgrade, by the same rules; each in the log
// with its reason.
#pragma once

#include "install_record.h"
#include "owned_places.h"

constexpr size_t kKeptItems = 6;  // kept by name; later ones only counted

enum KeptReason {
  kKeptChanged,     // a recorded file whose size or SHA-256 no longer matches
  kKeptInUse,       // could not be deleted now; left to the next restart
  kKeptNotDeleted,  // could not be deleted
};

// The reason as the end box and the log show it after the path.
const TextUnit* KeptReasonText(KeptReason reason);

struct KeptItem {
  TextUnit Path[kRecordPathUnits];
  KeptReason Reason;
};

struct Removal {
  const char* Record;  // a sound record (CheckRecord) that matches its digest
  size_t RecordSize;
  // Nothing outside them is touched, whatever the record says (null: the
  // caller confines what it passes in itself).
  const OwnedPlaces* Places;
  const TextUnit* Uninstaller;  // the program the user started: removed last, by RemoveLast (null: none)
  KeptItem Kept[kKeptItems];
  int32_t KeptCount;
  bool UninstallerMatches;  // its record entry, as RemoveRecorded found it
};

// Removes what the record lists but the uninstaller itself and the
// folders: links, registry values and created keys, registered libraries
// (after their DllUnregisterServer) and files that still match the record,
// as far as they lie in Places. Shared files are never touched. Each file
// is opened in place (no link followed, its final path the recorded one),
// checked and deleted by that handle.
void RemoveRecorded(Removal* removal);

// The record's file `entry`: nothing where it is gone already, kept
// (kKeptChanged) where its size or SHA-256 no longer match, else deleted
// (or left to the next restart while in use), after its DllUnregisterServer
// when `unregister` and the record lists it as registered.
void RemoveRecordedFile(Removal* removal, const RecordEntry& entry, bool unregister);

// The record's link `entry`, as RemoveRecordedFile removes a file: only a
// single-named regular file that starts like a shell link (kept as
// kKeptChanged otherwise).
void RemoveRecordedLink(Removal* removal, const RecordEntry& entry);

// The record's folders, from its `from`-th entry on, that are empty:
// deeper ones first, pass by pass, whatever order the record lists them
// in. A folder that holds files of the user stays, with them. With
// `mayGo`, only the folders it allows.
typedef bool (*FolderMayGo)(const TextUnit* folder, void* context);
void RemoveEmptyRecordedFolders(Removal* removal, int32_t from, FolderMayGo mayGo = nullptr,
                                void* context = nullptr);

// Whether the uninstaller's own file still matched its record entry when
// RemoveRecorded came to it (false also when the record does not list it):
// it is kept otherwise.
bool UninstallerMatches(Removal* removal);

// Deletes a file, or when it is in use leaves it to the next restart (a
// kept item then); what remains is kept, with its reason.
void DeleteOrKeep(Removal* removal, const TextUnit* path);

// Once the uninstaller's own process has ended: its file (when it
// matched), then the recorded folders that are empty, deepest first; those
// still there are left to the restart, after the files left to it. A
// folder that holds files of the user stays, with them.
void RemoveLast(Removal* removal, bool removeUninstaller);

void Keep(Removal* removal, const TextUnit* path, KeptReason reason);
