// Removal of what an installation record lists, as far as the product owns
// it: each file and link opened in place, checked, deleted by that handle.
#include <windows.h>

#include "record_removal.h"

#include "file_in_place.h"
#include "file_system.h"
#include "setup_log.h"
#include "sha256.h"
#include "system_library.h"

namespace {

// How long the removal waits for its own program's file to be free once
// the process that ran it has ended: up to 20 x 100 ms.
constexpr int kUninstallerDeleteAttempts = 20;
constexpr DWORD kUninstallerDeletePauseMs = 100;

bool SamePath(const TextUnit* a, const TextUnit* b) {
  return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

bool Owned(const Removal& removal, const RecordEntry& entry) {
  return removal.Places == nullptr || IsOwned(*removal.Places, entry);
}

// Calls `each(entry, index)` for every entry of the (sound) record that
// names something of the product's own, `index` counting every entry:
// whatever else a record says is passed over, untouched.
template <typename F>
void ForEachIndexed(const Removal& removal, F each) {
  RecordReader reader;
  RecordEntry entry;
  if (!OpenRecord(removal.Record, removal.RecordSize, &reader)) return;
  for (int32_t index = 0; NextRecordEntry(&reader, &entry); ++index)
    if (Owned(removal, entry)) each(entry, index);
}

template <typename F>
void ForEachEntry(const Removal& removal, F each) {
  ForEachIndexed(removal, [&](const RecordEntry& e, int32_t) { each(e); });
}

bool Absent(uint32_t error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

bool Missing(const TextUnit* path) {
  return GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES && Absent(GetLastError());
}

// The file opened in place to be checked and deleted: read and deleted by
// this handle, never written by anyone else meanwhile.
HANDLE OpenToDelete(const TextUnit* path, bool oneName, uint32_t* error) {
  return OpenInPlace(path, GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_DELETE, false, oneName, error);
}

// The open file holds what was recorded for it.
bool FileMatches(HANDLE file, const RecordEntry& entry) {
  uint8_t digest[kSha256Bytes];
  uint64_t size = 0;
  if (!ComputeOpenFileSha256(file, digest, &size) || size != entry.Size) return false;
  for (uint32_t i = 0; i < kSha256Bytes; ++i)
    if (digest[i] != entry.Sha256[i]) return false;
  return true;
}

// The file at `path`, checked in place, holds what was recorded for it.
bool FileMatches(const RecordEntry& entry) {
  uint32_t error = 0;
  HANDLE file = OpenToDelete(entry.Path, false, &error);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool matches = FileMatches(file, entry);
  CloseHandle(file);
  return matches;
}

// Deletes the open file at `path`; when it is in use, leaves it to the
// next restart. What remains is kept, with its reason.
void DeleteHeld(Removal* removal, HANDLE file, const TextUnit* path) {
  bool deleted = DeleteByHandle(file);
  DWORD error = GetLastError();
  CloseHandle(file);
  if (deleted) {
    LogEvent(L"removed ", path);
    return;
  }
  if ((error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) &&
      MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
    Keep(removal, path, kKeptInUse);
    return;
  }
  Keep(removal, path, kKeptNotDeleted);
}

// A shell link file begins with its header's size (76) and the link
// class's id.
bool StartsLikeShellLink(HANDLE file) {
  static const uint8_t kStart[20] = {0x4C, 0, 0, 0, 0x01, 0x14, 0x02, 0, 0, 0,
                                     0,    0, 0xC0, 0, 0, 0,    0,    0, 0, 0x46};
  uint8_t start[sizeof kStart];
  DWORD read = 0;
  if (!ReadFile(file, start, sizeof start, &read, nullptr) || read != sizeof start) return false;
  for (size_t i = 0; i < sizeof kStart; ++i)
    if (start[i] != kStart[i]) return false;
  return true;
}

// An empty folder, by handle; false when it is not empty or not there.
bool RemoveEmptyFolder(const TextUnit* path) {
  uint32_t error = 0;
  HANDLE folder = OpenInPlace(path, DELETE | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true, false,
                              &error);
  if (folder == INVALID_HANDLE_VALUE) return false;
  bool removed = DeleteByHandle(folder);
  CloseHandle(folder);
  return removed;
}

// "HKLM\..." or "HKCU\...": the root and the path below it.
HKEY SplitKey(const TextUnit* recorded, const TextUnit** path) {
  *path = recorded + 5;
  return recorded[2] == 'L' ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

bool Gone(LSTATUS status) {
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

void RemoveValue(Removal* removal, const RecordEntry& entry) {
  const TextUnit* path;
  HKEY root = SplitKey(entry.Path, &path);
  HKEY key;
  LSTATUS status = RegOpenKeyExW(root, path, 0, KEY_SET_VALUE, &key);
  if (status == ERROR_SUCCESS) {
    status = RegDeleteValueW(key, entry.Name);
    RegCloseKey(key);
  }
  if (!Gone(status)) {
    Keep(removal, entry.Path, kKeptNotDeleted);
    return;
  }
  LogEvent(L"removed value ", entry.Path, L" ", entry.Name);
}

void RemoveKey(Removal* removal, const RecordEntry& entry) {
  const TextUnit* path;
  HKEY root = SplitKey(entry.Path, &path);
  if (!Gone(RegDeleteTreeW(root, path))) {
    Keep(removal, entry.Path, kKeptNotDeleted);
    return;
  }
  LogEvent(L"removed key ", entry.Path);
}

// The library's own unregistration, before its file goes.
void Unregister(const TextUnit* path) {
  HMODULE library = LoadLibraryExW(path, nullptr, OwnFolderLoadFlags());
  if (library == nullptr) return;
  typedef HRESULT(STDAPICALLTYPE * UnregisterServer)();
  UnregisterServer unregister =
      reinterpret_cast<UnregisterServer>(GetProcAddress(library, "DllUnregisterServer"));
  if (unregister != nullptr) unregister();
  FreeLibrary(library);
}

// The registered libraries, by their paths hashed as the file system
// compares names: each file of the removal asks in constant time.
constexpr size_t kRegisteredHashes = 2048;
struct RegisteredLibraries {
  uint64_t Hashes[kRegisteredHashes];
  size_t Count;
  bool Overflow;  // more than it holds: a file then looks through the record
};
RegisteredLibraries gRegistered;

uint64_t PathHash(const TextUnit* path) {
  TextUnit upper[kRecordPathUnits];
  TextCopyCut(upper, path);
  size_t n = TextLength(upper, kRecordPathUnits);
  CharUpperBuffW(upper, static_cast<DWORD>(n));
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (size_t i = 0; i < n; ++i) hash = (hash ^ upper[i]) * 1099511628211ull;
  return hash;
}

void CollectRegistered(const Removal& removal) {
  gRegistered.Count = 0;
  gRegistered.Overflow = false;
  ForEachEntry(removal, [&](const RecordEntry& e) {
    if (e.Kind != kRecordRegistered) return;
    if (gRegistered.Count == kRegisteredHashes)
      gRegistered.Overflow = true;
    else
      gRegistered.Hashes[gRegistered.Count++] = PathHash(e.Path);
  });
}

bool Registered(const Removal& removal, const TextUnit* path) {
  bool found = false;
  if (gRegistered.Overflow) {
    ForEachEntry(removal, [&](const RecordEntry& e) {
      found = found || (e.Kind == kRecordRegistered && SamePath(e.Path, path));
    });
    return found;
  }
  const uint64_t hash = PathHash(path);
  for (size_t i = 0; i < gRegistered.Count && !found; ++i) found = gRegistered.Hashes[i] == hash;
  return found;
}

}  // namespace

void RemoveRecordedFile(Removal* removal, const RecordEntry& entry, bool unregister) {
  if (!Owned(*removal, entry)) return;
  if (removal->Uninstaller != nullptr && SamePath(entry.Path, removal->Uninstaller)) {
    removal->UninstallerMatches = FileMatches(entry);  // RemoveLast's
    return;
  }
  uint32_t error = 0;
  HANDLE file = OpenToDelete(entry.Path, false, &error);
  if (file == INVALID_HANDLE_VALUE) {
    if (!Absent(error)) Keep(removal, entry.Path, kKeptNotDeleted);  // gone already: nothing to do
    return;
  }
  if (!FileMatches(file, entry)) {
    CloseHandle(file);
    Keep(removal, entry.Path, kKeptChanged);
    return;
  }
  // Loaded while it is held: what runs is the file just checked.
  if (unregister && Registered(*removal, entry.Path)) Unregister(entry.Path);
  DeleteHeld(removal, file, entry.Path);
}

void RemoveRecordedLink(Removal* removal, const RecordEntry& entry) {
  if (!Owned(*removal, entry)) return;
  uint32_t error = 0;
  HANDLE file = OpenToDelete(entry.Path, true, &error);
  if (file == INVALID_HANDLE_VALUE) {
    if (!Absent(error)) Keep(removal, entry.Path, kKeptNotDeleted);
    return;
  }
  if (!StartsLikeShellLink(file)) {
    CloseHandle(file);
    Keep(removal, entry.Path, kKeptChanged);
    return;
  }
  DeleteHeld(removal, file, entry.Path);
}

const TextUnit* KeptReasonText(KeptReason reason) {
  return reason == kKeptChanged  ? L"（安装后已被修改，已保留）"
         : reason == kKeptInUse ? L"（正在使用，将在重新启动后删除）"
                                : L"（无法删除）";
}

void Keep(Removal* removal, const TextUnit* path, KeptReason reason) {
  LogEvent(L"kept ", path, KeptReasonText(reason));
  if (removal->KeptCount >= 0 && static_cast<size_t>(removal->KeptCount) < kKeptItems) {
    KeptItem& item = removal->Kept[removal->KeptCount];
    TextCopyCut(item.Path, kRecordPathUnits, path);
    item.Reason = reason;
  }
  ++removal->KeptCount;
}

void DeleteOrKeep(Removal* removal, const TextUnit* path) {
  uint32_t error = 0;
  HANDLE file = OpenInPlace(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false, false,
                            &error);
  if (file != INVALID_HANDLE_VALUE)
    DeleteHeld(removal, file, path);
  else if (!Absent(error))
    Keep(removal, path, kKeptNotDeleted);
}

// One look ahead for the registered libraries, then one walk in the
// record's order.
void RemoveRecorded(Removal* removal) {
  CollectRegistered(*removal);
  removal->UninstallerMatches = false;
  ForEachEntry(*removal, [&](const RecordEntry& e) {
    switch (e.Kind) {
      case kRecordLink:
        RemoveRecordedLink(removal, e);
        break;
      case kRecordValue:
        RemoveValue(removal, e);
        break;
      case kRecordKey:
        RemoveKey(removal, e);
        break;
      case kRecordFile:
        RemoveRecordedFile(removal, e, true);
        break;
      default:
        // Shared files (the runtime libraries of the system folder) stay:
        // other programs use them. Folders go last (RemoveLast).
        break;
    }
  });
}

bool UninstallerMatches(Removal* removal) { return removal->UninstallerMatches; }

void RemoveEmptyRecordedFolders(Removal* removal, int32_t from, FolderMayGo mayGo,
                                void* context) {
  for (bool removed = true; removed;) {
    removed = false;
    ForEachIndexed(*removal, [&](const RecordEntry& e, int32_t index) {
      if (index >= from && e.Kind == kRecordFolder &&
          (mayGo == nullptr || mayGo(e.Path, context)) && RemoveEmptyFolder(e.Path))
        removed = true;
    });
  }
}

namespace {

// What is still there is left to the restart, deepest first and after the
// files left to it: a folder empty by then goes, one that holds files of
// the user's stays with them.
void LeaveRecordedFoldersToTheRestart(const Removal& removal) {
  size_t deepest = 0;
  ForEachEntry(removal, [&](const RecordEntry& e) {
    if (e.Kind == kRecordFolder && !Missing(e.Path)) {
      size_t units = TextLength(e.Path, kRecordPathUnits);
      if (units > deepest) deepest = units;
    }
  });
  for (size_t units = deepest; units > 0; --units) {
    ForEachEntry(removal, [&](const RecordEntry& e) {
      if (e.Kind == kRecordFolder && TextLength(e.Path, kRecordPathUnits) == units &&
          !Missing(e.Path))
        MoveFileExW(e.Path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    });
  }
}

}  // namespace

void RemoveLast(Removal* removal, bool removeUninstaller) {
  // The program of a process that has just ended stays mapped a moment
  // longer: its file is tried again before it is left to the restart.
  if (removeUninstaller) {
    for (int attempt = 0; attempt < kUninstallerDeleteAttempts; ++attempt) {
      uint32_t error = 0;
      HANDLE file = OpenInPlace(removal->Uninstaller, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false, false,
                                &error);
      if (file == INVALID_HANDLE_VALUE && (Absent(error) || error == kNotInPlaceError)) break;
      if (file != INVALID_HANDLE_VALUE) {
        bool deleted = DeleteByHandle(file);
        CloseHandle(file);
        if (deleted) break;
      }
      Sleep(kUninstallerDeletePauseMs);
    }
    DeleteOrKeep(removal, removal->Uninstaller);
  }
  // A folder goes once what was in it has gone.
  RemoveEmptyRecordedFolders(removal, 0);
  LeaveRecordedFoldersToTheRestart(*removal);
}
