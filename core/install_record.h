// The installation record: what an installation made on the machine, kept
// in the installation folder for the uninstaller. The setup program writes
// it (install_recorder_win.cpp); any uninstaller reads it.
//
// UTF-8 text, one entry a line, fields separated by one tab, lines ended by
// LF (a CR before it is accepted). No field holds a character below U+0020.
//
//   taviro-install-record 1                  first line: the format's version
//   folder  PATH                             a folder the setup created
//   file    PATH  SIZE  SHA256               a file it wrote: bytes, lower-case hex digest
//   shared  PATH  SIZE  SHA256               the same, shared with other programs: never removed
//   registered  PATH                         a library whose DllRegisterServer it called
//   link    PATH                             a shell link file it wrote
//   key     ROOT\PATH                        a registry key it created (ROOT: HKLM or HKCU)
//   value   ROOT\PATH  NAME                  a value it wrote (NAME empty: the default value)
//   end     N                                last line: N entries came before it
//
// PATH is a path on a drive below its root ("X:\..."): plain names, none
// "." or "..", none a device name ("NUL", "com1.txt"), none ending in "."
// or a blank, no stream, no share and no "\\?\" or "\\.\" form. SIZE is
// decimal without leading zeros. Anything else, a missing end line or a
// count that does not match is a damaged record.
//
// The record lies in the installation folder; its SHA-256 lies where only
// administrators write, in the product's uninstall entry (value
// kRecordDigestValue, 64 lower-case hex digits): a record that does not
// match it is not the one the setup program wrote.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "text.h"

// The record's name in the installation folder.
constexpr const TextUnit* kRecordFileName = T16("InstallRecord.txt");

// The largest record text: what the setup program writes (one
// installation's, an earlier one's, the merge of the two) and what an
// uninstaller reads.
constexpr size_t kRecordTextBytes = 1u << 20;

constexpr size_t kRecordPathUnits = 320;  // a file path (260) or "HKLM\" and a key path (300)
constexpr size_t kRecordNameUnits = 256;  // a registry value name
constexpr size_t kRecordDigestBytes = 32;

// The uninstall entry's value that holds the record's SHA-256.
constexpr const TextUnit* kRecordDigestValue = T16("InstallRecordSha256");
constexpr size_t kRecordDigestTextUnits = 2 * kRecordDigestBytes + 1;

// The digest as the uninstall entry stores it: lower-case hex.
void FormatRecordDigest(const uint8_t (&digest)[kRecordDigestBytes],
                        TextUnit (&text)[kRecordDigestTextUnits]);
// Reads it back; false for anything but 64 lower-case hex digits.
bool ParseRecordDigest(const TextUnit* text, uint8_t (&digest)[kRecordDigestBytes]);

enum RecordKind : int32_t {
  kRecordFolder,
  kRecordFile,
  kRecordShared,
  kRecordRegistered,
  kRecordLink,
  kRecordKey,
  kRecordValue,
};

struct RecordEntry {
  RecordKind Kind;
  TextUnit Path[kRecordPathUnits];  // a file or folder path; a key as ROOT\PATH
  TextUnit Name[kRecordNameUnits];  // value entries: the value's name
  uint64_t Size;                    // file and shared entries
  uint8_t Sha256[kRecordDigestBytes];
};

// A record being written into a buffer the caller owns.
struct RecordText {
  char* Bytes;
  size_t Capacity;
  size_t Used;
  int32_t Count;  // entries appended
};

// Folds the doubled separators that plain concatenation leaves in a path
// ("C:\P\\UnInstall.exe") into one and drops a trailing one (a drive's
// root keeps its own); a share's leading pair stays. In place.
void NormalizeRecordPath(TextUnit* path, size_t capacity);

// Starts `text` over with the version line. False when even that does not fit.
bool BeginRecord(RecordText* text, char* bytes, size_t capacity);

// Appends one entry line. False, and `text` unchanged, when the line does
// not fit or a field cannot be written (a character below U+0020, half of
// a surrogate pair, an empty or relative path).
bool AppendRecordEntry(RecordText* text, const RecordEntry& entry);

// Appends the end line. False when it does not fit.
bool EndRecord(RecordText* text);

// Reading: a walk over the entries of a record in place.
struct RecordReader {
  const char* Bytes;
  size_t Size;
  size_t Position;  // start of the next line
  size_t Line;      // number of the last line read, from 1
  int32_t Read;     // entries read
  bool Ended;       // the end line was read and matched
};

// Checks the version line and starts the walk after it. False for a
// record of another format or version.
bool OpenRecord(const char* bytes, size_t size, RecordReader* reader);

// The next entry. False at the end line (Ended set when its count matches
// and nothing follows it) or at a damaged line (Ended clear; Line names it).
bool NextRecordEntry(RecordReader* reader, RecordEntry* entry);

// The whole record is sound: version, every line, end line and count.
// False with the number of the first damaged line in `faultLine` (0: the
// record is empty or has no version line).
bool CheckRecord(const char* bytes, size_t size, size_t* faultLine);

// An entry stands for the same thing as another: the same kind (file and
// shared alike), the same path and (values) the same name, letters of the
// ASCII range compared without regard to case, as the system does.
bool SameRecordedThing(const RecordEntry& a, const RecordEntry& b);

// `out` (begun by BeginRecord, no entries yet) gets every entry of the
// sound record `current`, then every entry of the sound record `earlier`
// that no entry of `current` stands for, and the end line: an upgrade keeps
// what an earlier installation made. False when either record is damaged
// or the whole does not fit.
bool MergeRecords(const char* earlier, size_t earlierSize, const char* current, size_t currentSize,
                  RecordText* out);
