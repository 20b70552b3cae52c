// Removing what an earlier installation left behind an upgrade.
#include <windows.h>

#include "earlier_removal.h"

#include "earlier_installation.h"
#include "install_recorder.h"
#include "install_report.h"
#include "integration.h"
#include "record_digest.h"
#include "record_removal.h"
#include "setup_log.h"
#include "setup_profile.h"

namespace {

bool Missing(const TextUnit* path) {
  return GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES &&
         (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND);
}

// `folder` as record paths spell what lies inside it: folded, then "\".
bool InsidePrefix(const TextUnit* folder, TextUnit (&prefix)[kRecordPathUnits]) {
  if (!TextCopy(prefix, folder)) return false;
  NormalizeRecordPath(prefix, kRecordPathUnits);
  return TextAppend(prefix, T16("\\"));
}

bool Inside(const TextUnit* path, const TextUnit* prefix) {
  const size_t n = TextLength(prefix, kRecordPathUnits);
  return TextLength(path, kRecordPathUnits) > n &&
         CompareStringOrdinal(path, static_cast<int>(n), prefix, static_cast<int>(n), TRUE) ==
             CSTR_EQUAL;
}

// `path` is `prefix` less its separator, or one of its parent folders.
bool HoldsOrIs(const TextUnit* path, const TextUnit* prefix) {
  const size_t n = TextLength(path, kRecordPathUnits);
  return n < TextLength(prefix, kRecordPathUnits) && prefix[n] == '\\' &&
         CompareStringOrdinal(path, static_cast<int>(n), prefix, static_cast<int>(n), TRUE) ==
             CSTR_EQUAL;
}

bool IsLinkFile(const TextUnit* path) {
  const size_t n = TextLength(path, kRecordPathUnits);
  return n > 4 && CompareStringOrdinal(path + n - 4, 4, T16(".lnk"), 4, TRUE) == CSTR_EQUAL;
}

// Only a folder of the earlier installation goes: its folder, one inside
// it or one it lies in, and (going whole) a folder one of its links lay in.
// An empty folder elsewhere that its record names stays.
struct FolderRule {
  const EarlierLeftovers* Leftovers;
  const TextUnit* Prefix;
};

bool EarlierFolderMayGo(const TextUnit* folder, void* context) {
  const FolderRule& rule = *static_cast<const FolderRule*>(context);
  if (Inside(folder, rule.Prefix) || HoldsOrIs(folder, rule.Prefix)) return true;
  if (!rule.Leftovers->Whole) return false;
  RecordReader reader;
  RecordEntry entry;
  if (!OpenRecord(rule.Leftovers->Merged, rule.Leftovers->Size, &reader)) return false;
  TextUnit within[kRecordPathUnits];
  if (!TextCopy(within, folder) || !TextAppend(within, T16("\\"))) return false;
  for (int32_t i = 0; NextRecordEntry(&reader, &entry); ++i)
    if (i >= rule.Leftovers->NewCount && entry.Kind == kRecordLink && Inside(entry.Path, within))
      return true;
  return false;
}

bool IsPathKind(RecordKind kind) {
  return kind == kRecordFolder || kind == kRecordFile || kind == kRecordShared ||
         kind == kRecordRegistered || kind == kRecordLink;
}

// Removes one earlier file or link as the uninstaller does, and logs how
// that went.
void RemoveOne(Removal* removal, const RecordEntry& entry) {
  if (Missing(entry.Path)) return;
  removal->KeptCount = 0;
  if (entry.Kind == kRecordLink)
    RemoveRecordedLink(removal, entry);
  else
    RemoveRecordedFile(removal, entry, false);
  if (removal->KeptCount == 0)
    LogEvent(T16("removed, of the earlier installation: "), entry.Path);
  else if (removal->Kept[0].Reason == kKeptChanged)
    LogEvent(T16("kept, changed since the earlier installation: "), entry.Path);
  else if (removal->Kept[0].Reason == kKeptInUse)
    LogEvent(T16("in use, removed at the next restart: "), entry.Path);
  else
    LogEvent(T16("kept, cannot be removed: "), entry.Path);
}

int32_t CountEntries(const char* record, size_t size) {
  RecordReader reader;
  RecordEntry entry;
  int32_t n = 0;
  if (!OpenRecord(record, size, &reader)) return 0;
  while (NextRecordEntry(&reader, &entry)) ++n;
  return n;
}

// The earlier installation in another folder, once taken.
char gElsewhere[kRecordTextBytes];
char gElsewhereMerged[kRecordTextBytes];
size_t gElsewhereSize;
TextUnit gElsewhereFolder[kInstallDirUnits];
TextUnit gElsewhereRecord[kRecordPathUnits];
bool gElsewhereTaken;

bool SameFolder(const TextUnit* a, const TextUnit* b) {
  TextUnit x[kRecordPathUnits], y[kRecordPathUnits];
  return InsidePrefix(a, x) && InsidePrefix(b, y) &&
         CompareStringOrdinal(x, -1, y, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

bool RemoveEarlierLeftovers(const EarlierLeftovers& leftovers, RecordText* out) {
  TextUnit prefix[kRecordPathUnits];
  RecordReader reader;
  RecordEntry entry;
  if (!InsidePrefix(leftovers.Folder, prefix) ||
      !OpenRecord(leftovers.Merged, leftovers.Size, &reader))
    return false;
  Removal removal = {};
  removal.Record = leftovers.Merged;
  removal.RecordSize = leftovers.Size;
  // Nothing is unregistered: the new installation has registered what it
  // carries, under the same classes, and an earlier library's
  // DllUnregisterServer would take them away.
  for (int32_t i = 0; NextRecordEntry(&reader, &entry); ++i) {
    if (i < leftovers.NewCount) continue;
    // A link is a link file, whatever its record says: nothing else is
    // deleted without its digest matching.
    if ((entry.Kind == kRecordFile && Inside(entry.Path, prefix)) ||
        (entry.Kind == kRecordLink && leftovers.Whole && IsLinkFile(entry.Path)))
      RemoveOne(&removal, entry);
  }
  if (leftovers.Whole) {
    TextUnit record[kRecordPathUnits];
    if (TextCopy(record, prefix) && TextAppend(record, kRecordFileName) && !Missing(record))
      DeleteOrKeep(&removal, record);
  }
  FolderRule rule = {&leftovers, prefix};
  RemoveEmptyRecordedFolders(&removal, leftovers.NewCount, EarlierFolderMayGo, &rule);
  if (out == nullptr) return true;
  // The record keeps only what is there.
  OpenRecord(leftovers.Merged, leftovers.Size, &reader);
  for (int32_t i = 0; NextRecordEntry(&reader, &entry); ++i) {
    if (i >= leftovers.NewCount && IsPathKind(entry.Kind) && Missing(entry.Path)) continue;
    if (!AppendRecordEntry(out, entry)) return false;
  }
  return EndRecord(out);
}

void TakeEarlierInstallationElsewhere() {
  gElsewhereTaken = false;
  EarlierInstallation earlier;
  ReadEarlierInstallation(&earlier);
  if (!earlier.HasFolder || SameFolder(earlier.InstallDir, gInstallState.InstallDir)) return;
  TextCopy(gElsewhereFolder, earlier.InstallDir);
  TextUnit prefix[kRecordPathUnits];
  const TextUnit* why = nullptr;
  size_t line = 0;
  if (!InsidePrefix(earlier.InstallDir, prefix) || !TextCopy(gElsewhereRecord, prefix) ||
      !TextAppend(gElsewhereRecord, kRecordFileName) || Missing(gElsewhereRecord)) {
    why = T16(": it has no record: nothing of it is removed");
  } else if ((gElsewhereSize = ReadRecordFile(gElsewhereRecord, gElsewhere, kRecordTextBytes)) == 0 ||
             !CheckRecord(gElsewhere, gElsewhereSize, &line)) {
    why = T16(": its record is damaged: nothing of it is removed");
  } else if (TextUnit keyPath[kUninstallKeyUnits];
             !UninstallEntryKey(keyPath) ||
             !RecordMatchesStoredDigest(keyPath, gElsewhere, gElsewhereSize)) {
    // Whoever may write into that folder could have put it there.
    why = T16(": its record is not the one an installation wrote: nothing of it is removed");
  }
  if (why != nullptr) {
    LogEvent(T16("earlier installation in "), gElsewhereFolder, why);
    return;
  }
  gElsewhereTaken = true;
}

void RemoveEarlierInstallationElsewhere() {
  if (!gElsewhereTaken) return;
  gElsewhereTaken = false;
  size_t size = 0;
  const char* record = WrittenRecord(&size);
  if (InstallIncomplete(gInstallReport) || record == nullptr) {
    LogEvent(T16("earlier installation in "), gElsewhereFolder,
             T16(" kept: this installation is incomplete"));
    return;
  }
  RecordText merged;
  if (!BeginRecord(&merged, gElsewhereMerged, kRecordTextBytes) ||
      !MergeRecords(gElsewhere, gElsewhereSize, record, size, &merged)) {
    LogEvent(T16("earlier installation in "), gElsewhereFolder,
             T16(" kept: its record and this one do not fit together"));
    return;
  }
  LogEvent(T16("removing the earlier installation in "), gElsewhereFolder);
  EarlierLeftovers leftovers = {gElsewhereMerged, merged.Used, CountEntries(record, size),
                                gElsewhereFolder, true};
  RemoveEarlierLeftovers(leftovers, nullptr);
}
