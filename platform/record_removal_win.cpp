// Removal of what an installation record lists.
#include <windows.h>

#include "record_removal.h"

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

// Calls `each(entry)` for every entry of the (sound) record.
template <typename F>
void ForEachEntry(const Removal& removal, F each) {
  RecordReader reader;
  RecordEntry entry;
  if (!OpenRecord(removal.Record, removal.RecordSize, &reader)) return;
  while (NextRecordEntry(&reader, &entry)) each(entry);
}

// The file is there and holds what was recorded for it.
bool FileMatches(const RecordEntry& entry) {
  uint8_t digest[kSha256Bytes];
  uint64_t size = 0;
  if (!ComputeFileSha256(entry.Path, digest, &size) || size != entry.Size) return false;
  for (uint32_t i = 0; i < kSha256Bytes; ++i)
    if (digest[i] != entry.Sha256[i]) return false;
  return true;
}

bool Missing(const TextUnit* path) {
  return GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES &&
         (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND);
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
  if (removal->Uninstaller != nullptr && SamePath(entry.Path, removal->Uninstaller)) {
    removal->UninstallerMatches = FileMatches(entry);  // RemoveLast's
    return;
  }
  if (Missing(entry.Path)) return;  // gone already: nothing to do
  if (!FileMatches(entry)) {
    Keep(removal, entry.Path, kKeptChanged);
    return;
  }
  if (unregister && Registered(*removal, entry.Path)) Unregister(entry.Path);
  DeleteOrKeep(removal, entry.Path);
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
  switch (DeleteNowOrAtRestart(path, false, 1)) {
    case kDeletedNow:
      LogEvent(L"removed ", path);
      return;
    case kDeletedAtRestart:
      Keep(removal, path, kKeptInUse);
      return;
    case kNotDeleted:
      Keep(removal, path, kKeptNotDeleted);
      return;
  }
}

// One look ahead for the registered libraries, then one walk in the
// record's order.
void RemoveRecorded(Removal* removal) {
  CollectRegistered(*removal);
  removal->UninstallerMatches = false;
  ForEachEntry(*removal, [&](const RecordEntry& e) {
    switch (e.Kind) {
      case kRecordLink:
        if (!Missing(e.Path)) DeleteOrKeep(removal, e.Path);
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
    int32_t index = 0;
    ForEachEntry(*removal, [&](const RecordEntry& e) {
      if (index++ >= from && e.Kind == kRecordFolder &&
          (mayGo == nullptr || mayGo(e.Path, context)) && RemoveDirectoryW(e.Path))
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
      SetFileAttributesW(removal->Uninstaller, FILE_ATTRIBUTE_NORMAL);
      if (DeleteFileW(removal->Uninstaller) || Missing(removal->Uninstaller)) break;
      Sleep(kUninstallerDeletePauseMs);
    }
    DeleteOrKeep(removal, removal->Uninstaller);
  }
  // A folder goes once what was in it has gone.
  RemoveEmptyRecordedFolders(removal, 0);
  LeaveRecordedFoldersToTheRestart(*removal);
}
