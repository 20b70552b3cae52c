// The payload container: the product's files, carried in the setup program
// as one resource. Reader (payload_reader.cpp) and writer
// (payload_writer.cpp) both follow this layout.
//
// All integers little-endian, all texts UTF-16LE, no alignment or padding.
//
//   Container
//   offset  size  field
//   0       4     EntryCount   int32; 0 or less: damaged, no entries
//   4       ...   EntryCount entries back to back
//
//   Entry = 940-byte header, then DataSize bytes of file data
//   offset  size  field         units  holds
//   0       4     DataSize      -      uint32, bytes of data after the header
//   4       400   FileName      200    bare file name
//   404     10    RegisterFlag  5      "true": self-register after writing
//   414     10    HiddenFlag    5      "true": give the file the hidden attribute
//   424     6     LocationCode  3      decimal text, see LocationCode below
//   430     510   SubFolder     255    folder under InstallDir (location 1)
//
// Names are confined to their targets: a FileName is one plain name, a
// SubFolder a plain relative path of names separated by "\" (or empty).
// See CheckPayloadFileName and CheckPayloadSubFolder.
//
// A text field holds its text, a NUL, and zeros to its end, so a field of
// w units carries at most w - 1 characters. In a well-formed container the
// last entry's data ends exactly at the end of the container.
#pragma once

#include <stdint.h>

#include "text.h"

constexpr uint32_t kContainerCountSize = 4;
constexpr uint32_t kEntryHeaderSize = 940;

constexpr uint32_t kDataSizeOffset = 0;
constexpr uint32_t kFileNameOffset = 4;
constexpr uint32_t kRegisterFlagOffset = 404;
constexpr uint32_t kHiddenFlagOffset = 414;
constexpr uint32_t kLocationCodeOffset = 424;
constexpr uint32_t kSubFolderOffset = 430;

constexpr size_t kFileNameUnits = 200;
constexpr size_t kFlagUnits = 5;
constexpr size_t kLocationCodeUnits = 3;
constexpr size_t kSubFolderUnits = 255;

static_assert(kSubFolderOffset + 2 * kSubFolderUnits == kEntryHeaderSize,
              "the header holds nothing else");

// Values of LocationCode; every other value has an empty target folder and
// nothing done after writing.
enum LocationCode : int32_t {
  LOC_RUN = 0,          // current directory, then opened through the shell
  LOC_INSTALL_DIR = 1,  // InstallDir + SubFolder + "\"
  LOC_SYSTEM_DIR = 2,   // the system folder + "\"
};

// A read-only view of the container bytes. `Resource` is the platform's
// handle to release on close; the portable code never looks at it.
struct PayloadContainer {
  const uint8_t* Bytes;
  uint32_t Size;
  int32_t EntryCount;
  void* Resource;
};

// One entry as the reader hands it out: texts copied out of their fields,
// data left in place.
struct PayloadEntry {
  uint32_t DataSize;
  TextUnit FileName[kFileNameUnits];
  TextUnit RegisterFlag[kFlagUnits];
  TextUnit HiddenFlag[kFlagUnits];
  TextUnit LocationCode[kLocationCodeUnits];
  TextUnit SubFolder[kSubFolderUnits];
  int32_t Location;     // LocationCode as ParseLocationCode reads it
  const uint8_t* Data;  // DataSize bytes inside the container
};

enum PayloadFaultKind {
  kPayloadNoFault = 0,
  kPayloadNoCount,         // fewer than 4 bytes: no EntryCount
  kPayloadNoEntries,       // an EntryCount of 0 or less
  kPayloadCountTooLarge,   // more entries than headers could fit
  kPayloadHeaderPastEnd,   // an entry header runs past the end
  kPayloadDataPastEnd,     // an entry's data runs past the end
  kPayloadUnterminated,    // a text field without its NUL
  kPayloadTrailingBytes,   // bytes after the last entry's data
  kPayloadBadName,         // a FileName or SubFolder that could leave its folder
  kPayloadPackedHeader,    // a packed payload whose header cannot be read
  kPayloadStreamDamaged,   // a packed payload's stream is cut, changed or too long
  kPayloadNoMemory,        // the dictionary of a packed payload cannot be had
  kPayloadPackedIndex,     // a packed payload's index disagrees with itself or its entries
};

// Why a name is not a plain name.
enum PayloadNameFault {
  kNameOk = 0,
  kNameEmpty,            // a FileName must hold a name
  kNameSeparator,        // "\" in a FileName, "/" anywhere
  kNameEmptyLevel,       // a leading, trailing or doubled "\" in a SubFolder
  kNameDotLevel,         // "." or ".."
  kNameColon,            // a drive or an alternate data stream
  kNameForbiddenUnit,    // below U+0020, or one of < > " | ? *
  kNameDevice,           // CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$, with any extension
  kNameEndsInDotOrSpace, // the file system would drop it and name another file
};

// Where a container went wrong: the 0-based entry (-1 for the container
// itself) and the byte offset from the container's start.
struct PayloadFault {
  PayloadFaultKind Kind;
  int32_t EntryIndex;
  uint32_t Offset;
  const char* Field;  // the text field, for kPayloadUnterminated and kPayloadBadName
  PayloadNameFault Name;  // for kPayloadBadName
};

// Makes a container view over `size` bytes and reads its EntryCount.
// Fails only when the bytes cannot hold a count.
bool MakePayloadContainer(const uint8_t* bytes, uint32_t size, PayloadContainer* container,
                          PayloadFault* fault);

// Copies a text field of `units` units out of `field` into `dest`, which
// has the same capacity. Only the field's own bytes are read. False, with
// `dest` left empty, when the field holds no NUL.
bool ReadTextField(const uint8_t* field, size_t units, TextUnit* dest);

// Reads the 940-byte `header` of the entry at container offset `position`,
// followed in the container by `remaining` bytes, into `entry` (Data left
// null): the checks of ReadPayloadEntry, on a header copied out of a stream.
bool ReadEntryHeader(const uint8_t* header, uint32_t position, uint32_t remaining,
                     PayloadEntry* entry, PayloadFault* fault);

// Reads the entry at `position` (the first entry is at 4) and sets `*next`
// to the position after its data. Refuses an entry whose header or data
// runs past the container's end, whose text fields lack their NUL, or whose
// FileName or SubFolder is not plain; no byte outside the container or a
// field is read.
bool ReadPayloadEntry(const PayloadContainer& container, uint32_t position, PayloadEntry* entry,
                      uint32_t* next, PayloadFault* fault);

// The whole-container check, of either form, is CheckEmbeddedPayload
// (payload_stream.h): the setup program's and taviro-pack's.

// One level of a path (`length` units, no NUL needed): a name a file or
// folder can have and keep. Empty is kNameEmpty.
PayloadNameFault CheckNameLevel(const TextUnit* level, size_t length);

// A FileName: one non-empty plain level.
PayloadNameFault CheckPayloadFileName(const TextUnit* name);

// A SubFolder: empty, or plain levels separated by single "\", none before
// the first or after the last.
PayloadNameFault CheckPayloadSubFolder(const TextUnit* folder);

// Reads a LocationCode text by the rules of atol: leading white space,
// one optional sign, ASCII digits up to the first other unit. No digits
// reads 0. Values beyond 32 bits saturate.
int32_t ParseLocationCode(const TextUnit* text);

// A flag is set by the exact text "true" and nothing else.
bool IsFlagSet(const TextUnit* text);
