// Fuzzes the packed payload's decoding path, from packed containers damaged
// at random: whatever the bytes, no read leaves them, the dictionary stays
// within its bound, and a payload that passes the whole check reads whole,
// entry by entry, as the worker reads it, and ends where the check said.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "payload_stream.h"

namespace {

// The decoder's probabilities are a few KiB besides the dictionary.
constexpr size_t kLargestBlock = kMaxDictionaryBytes + (64u << 10);

void* Allocate(size_t bytes) {
  if (bytes > kLargestBlock) abort();
  return malloc(bytes);
}

const PayloadMemory kHeap = {Allocate, free};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  const uint32_t n = static_cast<uint32_t>(size);
  PayloadSummary summary;
  PayloadFault fault;
  bool whole = CheckEmbeddedPayload(data, n, &kHeap, &summary, &fault);

  PayloadWalk walk;
  if (!BeginPayloadWalk(data, n, &kHeap, &walk, nullptr)) {
    if (whole) abort();
    return 0;
  }
  int32_t read = 0;
  uint64_t bytes = 0;
  PayloadEntry entry;
  for (; read < walk.EntryCount; ++read) {
    if (!NextPayloadEntry(&walk, &entry, nullptr)) break;
    const uint8_t* piece;
    uint32_t got;
    uint32_t seen = 0;
    while (ReadEntryData(&walk, &piece, &got)) {
      volatile uint8_t touch = piece[0] ^ piece[got - 1];  // the piece is readable whole
      (void)touch;
      seen += got;
    }
    if (whole && seen != entry.DataSize) abort();
    // Every other entry is written twice, as after a Retry.
    if ((read & 1) != 0 && RewindEntryData(&walk)) {
      uint32_t again = 0;
      while (ReadEntryData(&walk, &piece, &got)) again += got;
      if (whole && again != seen) abort();
    }
    bytes += seen;
  }
  if (whole) {
    uint64_t needs = summary.Needs.InstallDirBytes + summary.Needs.SystemDirBytes +
                     summary.Needs.CurrentDirBytes;
    if (read != summary.EntryCount || bytes != needs) abort();
    if (walk.Stream.Packed &&
        !(SeekPayloadStream(&walk.Stream, walk.Stream.Size) && PayloadStreamEnded(&walk.Stream)))
      abort();
  }
  EndPayloadWalk(&walk);
  return 0;
}
