// The payload container read front to back from the resource as embedded:
// the stored container itself, or the packed form, an LZMA stream that
// decodes to exactly those bytes. Whichever form, the entries are then read
// by the container's own reader (ReadEntryHeader), with its rules.
//
//   Packed form (resource DAT/114), written by taviro-pack (packed_form.cpp)
//   offset   size  field
//   0        4     Signature       "TVZ" 0x02; read as an EntryCount it is more
//                                  entries than 4 GiB can hold, so no stored
//                                  container that reads starts this way
//   4        4     Method          1: LZMA, nothing else yet
//   8        4     DecodedSize     bytes of the container once decoded
//   12       5     LzmaProperties  lc/lp/pb byte, dictionary size (uint32)
//   17       4     IndexCount      n: the container's entries, in order
//   21       44*n  Index           what the setup program needs before it
//                                  writes, one record per entry:
//                    +0   4  DataSize        as in the entry's header
//                    +4   4  Location        int32, its LocationCode as read
//                    +8   2  SubFolderUnits  length of its SubFolder
//                    +10  2  FileNameUnits   length of its FileName
//                    +12  32 Sha256          of its data
//   21+44*n  ...   LZMA stream, no end mark, to the resource's last byte
//
// The payload's digest covers all of it, index included: once it matches,
// the index tells the sizes and the longest paths without a byte decoded,
// and the stream is decoded once, as the files are written. Each entry's
// header is checked as it is decoded, against the reader's rules and
// against its index record; each file's bytes against its Sha256.
//
// Memory: the dictionary (at most kMaxDictionaryBytes, and never more than
// the container itself) and the decoder's few KiB, whatever the size.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "payload_format.h"
#include "target_path.h"

constexpr uint32_t kPackedSignature = 0x025A5654;  // "TVZ" 0x02, little-endian
constexpr uint32_t kPackedMethodLzma = 1;
constexpr uint32_t kPackedMethodOffset = 4;
constexpr uint32_t kPackedDecodedSizeOffset = 8;
constexpr uint32_t kPackedPropertiesOffset = 12;
constexpr uint32_t kLzmaPropertiesSize = 5;
constexpr uint32_t kPackedIndexCountOffset = 17;
constexpr uint32_t kPackedIndexOffset = 21;
constexpr uint32_t kPackedIndexRecordSize = 44;
constexpr uint32_t kIndexDataSizeOffset = 0;
constexpr uint32_t kIndexLocationOffset = 4;
constexpr uint32_t kIndexSubFolderUnitsOffset = 8;
constexpr uint32_t kIndexFileNameUnitsOffset = 10;
constexpr uint32_t kIndexSha256Offset = 12;
constexpr uint32_t kIndexSha256Bytes = 32;
// The header before the index: the least a packed payload holds.
constexpr uint32_t kPackedHeaderSize = kPackedIndexOffset;

// Where the LZMA stream of a packed payload with `indexCount` entries
// starts.
constexpr uint64_t PackedStreamOffset(uint32_t indexCount) {
  return kPackedIndexOffset + static_cast<uint64_t>(indexCount) * kPackedIndexRecordSize;
}

// One record of the index, as read.
struct PackedIndexRecord {
  uint32_t DataSize;
  int32_t Location;
  uint32_t SubFolderUnits, FileNameUnits;
  const uint8_t* Sha256;  // kIndexSha256Bytes, in the payload's own bytes
};
// The largest dictionary the packer uses, and the largest the reader takes:
// memory the setup program may ask for.
constexpr uint32_t kMaxDictionaryBytes = 64u << 20;
// The decoder runs ahead of the reader by at most this much at a time.
constexpr uint32_t kDecodeStepBytes = 1u << 20;
// Room for the SDK's decoder state, which only payload_stream.cpp sees.
constexpr size_t kDecoderStateBytes = 160;

// Where the dictionary comes from: the platform's own allocator (pages on
// Windows, malloc natively). Allocate returns null when it cannot.
struct PayloadMemory {
  void* (*Allocate)(size_t bytes);
  void (*Release)(void* block);
};

// Where the resource's bytes are read from when they are not to be used in
// place: the setup program reads its own file a window at a time, so that
// no more of a large payload is resident than one window. Read gives a view
// of 1 to `want` bytes from resource offset `offset`, valid until the next
// call; null when they cannot be read. Headers and the packed index are
// still read in place (a few bytes each); the entries' data and the packed
// stream come from here.
struct PayloadSource {
  const uint8_t* (*Read)(void* context, uint32_t offset, uint32_t want, uint32_t* got);
  void* Context;
};

struct PayloadStream {
  const uint8_t* Embedded;  // the resource as embedded
  const PayloadSource* Source;  // null: every byte read in place
  uint32_t EmbeddedSize;
  bool Packed;
  uint32_t IndexCount;   // packed only: records of the index
  uint32_t StreamStart;  // packed only: offset of the LZMA stream
  uint32_t Size;      // bytes of the container
  uint32_t Position;  // container bytes handed out so far
  // Packed form only.
  const PayloadMemory* Memory;
  alignas(8) unsigned char Decoder[kDecoderStateBytes];
  uint32_t InputUsed;  // bytes of the LZMA stream taken by the decoder
  uint32_t Decoded;    // bytes the decoder has produced
  size_t Handed;       // dictionary offset of the next byte to hand out
  bool Finished;       // the decoder found the stream's end at the container's
  bool Damaged;
};

// Whether `bytes` begin like the packed form (the signature alone).
bool IsPackedPayload(const uint8_t* bytes, uint32_t size);

// The packed form's header alone: method, properties, a dictionary of at
// most kMaxDictionaryBytes, an index that fits. False, with
// kPayloadPackedHeader, when it cannot be read. Allocates nothing.
bool CheckPackedHeader(const uint8_t* bytes, uint32_t size, PayloadFault* fault);

// Record `i` of a checked header's index.
PackedIndexRecord ReadPackedIndexRecord(const uint8_t* bytes, uint32_t i);

// What the pages need to know, from a checked header's index alone: at
// least one entry, the records' fields within their headers' capacities,
// and their sizes adding up to DecodedSize. False, with kPayloadPackedIndex,
// otherwise; the entries themselves are checked as they are decoded.
bool SummarizePackedIndex(const uint8_t* bytes, uint32_t size, PayloadSummary* summary,
                          PayloadFault* fault);

// Opens the payload as embedded. A stored container is handed out in place;
// a packed one has its header checked (method, properties, a dictionary of
// at most kMaxDictionaryBytes) and its dictionary allocated. False, with
// the fault kPayloadPackedHeader or kPayloadNoMemory, when it cannot be
// read; nothing is then held.
bool OpenPayloadStream(const uint8_t* bytes, uint32_t size, const PayloadMemory* memory,
                       PayloadStream* stream, PayloadFault* fault,
                       const PayloadSource* source = nullptr);

// Releases the dictionary; safe on a stream that failed to open.
void ClosePayloadStream(PayloadStream* stream);

// Up to `want` (> 0) of the next container bytes as a view, valid until the
// next call: the resource's own memory when stored, the dictionary when
// packed. False at the container's end, or when the stream is damaged (a
// cut or changed stream, or one that does not end where the container does;
// `stream->Damaged` tells).
bool ReadPayloadStream(PayloadStream* stream, uint32_t want, const uint8_t** piece,
                       uint32_t* got);

// Exactly `size` bytes copied into `dest`, or false.
bool CopyPayloadStream(PayloadStream* stream, uint8_t* dest, uint32_t size);

// The stream at container byte `position`: forward by reading, back by
// decoding again from the start (only a retried write goes back).
bool SeekPayloadStream(PayloadStream* stream, uint32_t position);

// True once every container byte has been handed out and, when packed, the
// LZMA stream ended there, at the resource's last byte.
bool PayloadStreamEnded(PayloadStream* stream);

// The container's entries in order, over a stream.
struct PayloadWalk {
  PayloadStream Stream;
  int32_t EntryCount;
  int32_t Index;         // entries read so far
  uint32_t DataStart;    // container offset of the current entry's data
  uint32_t DataSize;
  uint32_t NextEntry;    // container offset of the next header
  const uint8_t* Sha256;  // packed: the current entry's digest from the index; else null
};

// Opens the stream and reads the count. False as OpenPayloadStream, or
// kPayloadNoCount.
bool BeginPayloadWalk(const uint8_t* bytes, uint32_t size, const PayloadMemory* memory,
                      PayloadWalk* walk, PayloadFault* fault, const PayloadSource* source = nullptr);

// The next entry, read by ReadEntryHeader (the same checks as
// ReadPayloadEntry); whatever was left of the previous entry's data is
// passed over. Stored, `entry->Data` is the data in place; packed, it is
// null and the data comes from ReadEntryData, and the header must agree
// with its index record (kPayloadPackedIndex). False at a fault (the fault
// says which) or a damaged stream (kPayloadStreamDamaged).
bool NextPayloadEntry(PayloadWalk* walk, PayloadEntry* entry, PayloadFault* fault);

// The next piece of the current entry's data; false once it is all read or
// the stream is damaged.
bool ReadEntryData(PayloadWalk* walk, const uint8_t** piece, uint32_t* got);

// Back to the current entry's first data byte, for a write made again.
bool RewindEntryData(PayloadWalk* walk);

void EndPayloadWalk(PayloadWalk* walk);

// The whole check of either form, as taviro-pack makes it: every header and
// data block inside the container, a count of at least one that fits,
// nothing after the last entry (as CheckPayloadContainer), and, when
// packed, the whole stream decoded once (data discarded), ending where the
// container does, each header agreeing with the index and the index with
// no entry more. Fills `summary`. Runs on any thread; touches nothing but
// its arguments and the memory it asks `memory` for. (The setup program
// checks a stored container so before the first page; a packed one it
// checks by its index, and entry by entry as it decodes it.)
bool CheckEmbeddedPayload(const uint8_t* bytes, uint32_t size, const PayloadMemory* memory,
                          PayloadSummary* summary, PayloadFault* fault,
                          const PayloadSource* source = nullptr);
