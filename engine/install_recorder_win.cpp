// The installation record as the setup program collects and writes it.
#include "install_recorder.h"

#include "earlier_removal.h"
#include "file_system.h"
#include "install_report.h"
#include "integration.h"
#include "record_digest.h"
#include "setup_log.h"
#include "setup_profile.h"

namespace {

char gCurrent[kRecordTextBytes];
char gEarlier[kRecordTextBytes];
char gMerged[kRecordTextBytes];
RecordText gRecord;
bool gStarted;
bool gIncomplete;  // an entry did not fit or could not be written

void Add(const RecordEntry& entry) {
  if (!gStarted) gStarted = BeginRecord(&gRecord, gCurrent, kRecordTextBytes);
  if (!gStarted || !AppendRecordEntry(&gRecord, entry)) gIncomplete = true;
}

// An entry of `kind` for `path`, its separators folded; false when the
// path does not fit the entry.
bool MakeEntry(RecordEntry* entry, RecordKind kind, const TextUnit* path,
               const TextUnit* prefix = T16("")) {
  entry->Kind = kind;
  entry->Name[0] = 0;
  entry->Size = 0;
  entry->Path[0] = 0;
  if (!TextAppend(entry->Path, prefix) || !TextAppend(entry->Path, path)) {
    gIncomplete = true;
    return false;
  }
  NormalizeRecordPath(entry->Path, kRecordPathUnits);
  return true;
}

void AddPath(RecordKind kind, const TextUnit* path, const TextUnit* prefix = T16("")) {
  RecordEntry entry;
  if (MakeEntry(&entry, kind, path, prefix)) Add(entry);
}

bool MachineKeyExists(const TextUnit* path) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The record as it was written, for what follows it.
const char* gWritten;
size_t gWrittenSize;

}  // namespace

size_t ReadRecordFile(const TextUnit* path, char* bytes, size_t capacity) {
  size_t size;
  return ReadWholeFile(path, bytes, capacity, &size) == kReadWhole ? size : 0;
}

const char* WrittenRecord(size_t* size) {
  *size = gWrittenSize;
  return gWritten;
}

bool EnsureFolderPathRecorded(const TextUnit* path, bool* madeNow) {
  size_t existing = ExistingFolderUnits(path);
  bool exists = EnsureFolderPath(path);
  RecordCreatedFolders(path, existing);
  // Its last level did not exist: nothing but what this installation
  // writes can be in it.
  size_t units = TextLength(path, kPathCopyUnits);
  if (units > 0 && (path[units - 1] == '\\' || path[units - 1] == '/')) --units;
  if (madeNow != nullptr) *madeNow = exists && existing < units;
  return exists;
}

void RecordCreatedFolders(const TextUnit* path, size_t existing) {
  TextUnit copy[kPathCopyUnits];
  if (!TextCopy(copy, path)) return;
  // Each level beyond the part that existed, shallowest first.
  size_t n = TextLength(copy, kPathCopyUnits);
  for (size_t i = existing + 1; i <= n; ++i) {
    if (i < n && copy[i] != '\\') continue;
    TextUnit kept = copy[i];
    copy[i] = 0;
    if (copy[i - 1] != '\\' && FolderExists(copy)) AddPath(kRecordFolder, copy);
    copy[i] = kept;
  }
}

void RecordWrittenFile(const TextUnit* path, const PayloadEntry& entry, bool shared,
                       const uint8_t (&sha256)[kRecordDigestBytes]) {
  if (entry.Location != LOC_INSTALL_DIR && entry.Location != LOC_SYSTEM_DIR) return;
  RecordEntry record;
  if (!MakeEntry(&record, shared ? kRecordShared : kRecordFile, path)) return;
  record.Size = entry.DataSize;
  for (size_t b = 0; b < kRecordDigestBytes; ++b) record.Sha256[b] = sha256[b];
  Add(record);
}

void RecordRegisteredLibrary(const TextUnit* path) { AddPath(kRecordRegistered, path); }

void RecordLink(const TextUnit* linkPath) {
  if (FileExists(linkPath)) AddPath(kRecordLink, linkPath);
}

void RecordMachineKeyToOpen(const TextUnit* path) {
  TextUnit prefix[kRecordPathUnits];
  if (!TextCopy(prefix, path)) {
    gIncomplete = true;
    return;
  }
  size_t n = TextLength(prefix, kRecordPathUnits);
  for (size_t i = 1; i <= n; ++i) {
    if (i < n && prefix[i] != '\\') continue;
    TextUnit kept = prefix[i];
    prefix[i] = 0;
    bool missing = !MachineKeyExists(prefix);
    if (missing) AddPath(kRecordKey, prefix, T16("HKLM\\"));
    prefix[i] = kept;
    if (missing) return;  // the levels below go with it
  }
}

void RecordMachineValue(const TextUnit* keyPath, const TextUnit* name) {
  RecordEntry entry;
  if (!MakeEntry(&entry, kRecordValue, keyPath, T16("HKLM\\"))) return;
  if (!TextCopy(entry.Name, name != nullptr ? name : T16(""))) {
    gIncomplete = true;
    return;
  }
  Add(entry);
}

void WriteInstallRecord() {
  if (!gStarted || gRecord.Count == 0) return;  // nothing was written
  TextUnit path[kPathCopyUnits];
  const TextUnit* dir = gInstallState.InstallDir;
  size_t n = TextLength(dir, kInstallDirUnits);
  if (n == 0 || !TextCopy(path, dir) ||
      (dir[n - 1] != '\\' && !TextAppend(path, T16("\\"))) || !TextAppend(path, kRecordFileName)) {
    RecordFailure(&gInstallReport, kRecordFileName, kFailWrite, ERROR_FILENAME_EXCED_RANGE);
    return;
  }
  if (!EndRecord(&gRecord)) gIncomplete = true;
  const char* bytes = gCurrent;
  size_t size = gRecord.Used;
  // An upgrade keeps what the earlier installation made; an earlier record
  // that is damaged cannot be merged and is replaced. So is one the setup
  // did not write (its digest is not the one the uninstall entry holds):
  // anyone who may write into the folder could have put it there.
  TextUnit keyPath[kUninstallKeyUnits];
  const bool haveKey = UninstallEntryKey(keyPath);
  size_t earlier = ReadRecordFile(path, gEarlier, kRecordTextBytes);
  RecordText merged;
  if (earlier > 0 && !(haveKey && RecordMatchesStoredDigest(keyPath, gEarlier, earlier))) {
    LogEvent(L"earlier record not merged: it is not the one an installation wrote: ", path);
  } else if (earlier > 0 && BeginRecord(&merged, gMerged, kRecordTextBytes) &&
             MergeRecords(gEarlier, earlier, gCurrent, gRecord.Used, &merged)) {
    bytes = gMerged;
    size = merged.Used;
    // What the earlier version had here and this one no longer carries goes
    // where unchanged, and the record keeps only what is there. Only after
    // a whole installation: one cut short has not made everything again.
    EarlierLeftovers leftovers = {gMerged, merged.Used, gRecord.Count, dir, false};
    RecordText kept;
    if (gIncomplete || InstallIncomplete(gInstallReport)) {
      LogEvent(T16("the earlier installation's files are kept: this installation is incomplete"));
    } else if (BeginRecord(&kept, gEarlier, kRecordTextBytes) &&
               RemoveEarlierLeftovers(leftovers, &kept)) {
      bytes = gEarlier;
      size = kept.Used;
    }
  }
  uint32_t error = ReplaceFileSafely(path, bytes, static_cast<uint32_t>(size));
  if (error == 0 && gIncomplete) error = ERROR_INSUFFICIENT_BUFFER;
  if (error != 0) {
    RecordFailure(&gInstallReport, kRecordFileName, kFailWrite, error);
    return;
  }
  gWritten = bytes;
  gWrittenSize = size;
  // Where only administrators write; without it the uninstaller removes
  // nothing. No uninstall entry (an installation stopped early): none.
  uint32_t stored = haveKey ? StoreRecordDigest(keyPath, bytes, size) : ERROR_FILE_NOT_FOUND;
  LogEventNumber(L"record digest stored: result ", nullptr, nullptr, stored);
  if (stored != 0 && stored != ERROR_FILE_NOT_FOUND)
    RecordFailure(&gInstallReport, keyPath, kFailRegistry, stored);
}
