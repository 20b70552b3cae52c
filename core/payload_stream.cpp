// Reading the container from the payload as embedded; the packed form is
// drawn in payload_stream.h. The LZMA SDK's decoder (LzmaDec.c) does the
// decoding into its own dictionary, which is also where the bytes are
// handed out from: nothing is copied but the entry headers.
#include "payload_stream.h"

#include "LzmaDec.h"

namespace {

// The stream keeps the decoder's state as raw bytes, so its header needs no SDK types; these two
// checks are what the cast in DecoderOf rests on.
static_assert(sizeof(CLzmaDec) <= kDecoderStateBytes, "room for the decoder's state");
static_assert(alignof(CLzmaDec) <= 8, "the decoder's state is aligned");

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint32_t ReadU16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }

CLzmaDec* DecoderOf(PayloadStream* stream) {
  return reinterpret_cast<CLzmaDec*>(stream->Decoder);
}

// The SDK asks for memory through an ISzAlloc; this one passes it on to
// the platform's allocator.
struct Allocator {
  // Must stay the first member: the SDK gets the address of base and hands it back as self, which
  // the two functions below turn into an Allocator.
  ISzAlloc base;
  const PayloadMemory* memory;
};

void* AllocateFor(void* self, size_t bytes) {
  return static_cast<Allocator*>(self)->memory->Allocate(bytes);
}
void ReleaseFor(void* self, void* block) {
  if (block != nullptr) static_cast<Allocator*>(self)->memory->Release(block);
}

Allocator AllocatorOf(const PayloadMemory* memory) {
  Allocator a;
  a.base.Alloc = AllocateFor;
  a.base.Free = ReleaseFor;
  a.memory = memory;
  return a;
}

void ClearFault(PayloadFault* fault) {
  if (fault != nullptr) *fault = PayloadFault{kPayloadNoFault, -1, 0, nullptr, kNameOk};
}

// Sets only the kind and the offset, so the entry index, field and name of an earlier fault stay
// unless ClearFault ran first.
void SetFault(PayloadFault* fault, PayloadFaultKind kind, uint32_t offset) {
  if (fault == nullptr) return;
  fault->Kind = kind;
  fault->Offset = offset;
}

// Starts decoding from the stream's first byte, with the dictionary it has.
void RestartDecoder(PayloadStream* stream) {
  // LzmaDec_Init puts dicPos back to 0, which Handed must match. The probabilities and the
  // dictionary stay allocated, and Damaged is not reset: SeekPayloadStream refuses a damaged
  // stream before it gets here.
  LzmaDec_Init(DecoderOf(stream));
  stream->Position = 0;
  stream->InputUsed = 0;
  stream->Decoded = 0;
  stream->Handed = 0;
  stream->Finished = false;
}

// Decodes the next step into the dictionary. False when the stream is
// damaged: the decoder refuses it, or it gives no byte more (cut short).
bool DecodeStep(PayloadStream* stream) {
  CLzmaDec* decoder = DecoderOf(stream);
  // ReadPayloadStream calls this only when Handed has caught up with dicPos, so nothing unread is
  // overwritten. The old bytes stay in place for matches that reach back across the wrap, and
  // Handed has to move with dicPos or the count of ready bytes would be wrong.
  if (decoder->dicPos == decoder->dicBufSize) {  // every byte in it handed out: start it over
    decoder->dicPos = 0;
    stream->Handed = 0;
  }
  // The step is the least of the container's bytes left, the room to the dictionary's end and
  // kDecodeStepBytes. With a 1.5 MiB dictionary and a 4 MiB container read in place, the steps are
  // 1, 0.5, 1, 0.5 and 1 MiB.
  uint32_t left = stream->Size - stream->Decoded;
  SizeT step = decoder->dicBufSize - decoder->dicPos;
  if (step > left) step = left;
  if (step > kDecodeStepBytes) step = kDecodeStepBytes;
  const uint32_t inputSize = stream->EmbeddedSize - stream->StreamStart;
  const SizeT before = decoder->dicPos;
  ELzmaStatus status;
  // Read from a source, the input comes a window at a time: a window's
  // last bytes may give no output yet, and the next window goes on.
  for (;;) {
    // InputUsed moves by what the decoder took, not by what it was offered, so an unused tail of a
    // window is asked for again at the right offset.
    const uint32_t remaining = inputSize - stream->InputUsed;
    const uint32_t at = stream->StreamStart + stream->InputUsed;
    const uint8_t* input = stream->Embedded + at;
    uint32_t available = remaining;
    // With no input left the source is not asked, since it has no byte to give; the decoder still
    // runs, as it may hold output from input already taken.
    if (stream->Source != nullptr && remaining != 0 &&
        (input = stream->Source->Read(stream->Source->Context, at, remaining, &available)) == nullptr)
      break;  // the bytes cannot be had
    SizeT inputLength = available;
    SizeT ahead = decoder->dicPos;
    // The limit is a position in the dictionary, not a length. Only a step that reaches the
    // container's end asks the decoder to finish there; an earlier one may stop in the middle of a
    // match.
    SRes result = LzmaDec_DecodeToDic(decoder, before + step, input, &inputLength,
                                      step == left ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
    stream->InputUsed += static_cast<uint32_t>(inputLength);
    stream->Decoded += static_cast<uint32_t>(decoder->dicPos - ahead);
    if (result != SZ_OK) break;
    if (decoder->dicPos != before) {
      // The range coder's state must come out exactly at the container's end.
      if (stream->Decoded == stream->Size)
        stream->Finished = status == LZMA_STATUS_FINISHED_WITH_MARK ||
                           status == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK;
      // A wrong status at the end does not fail the step; it leaves Finished false, which
      // PayloadStreamEnded reports.
      return true;
    }
    // With no output and no input taken, or the whole rest already offered, another pass would
    // change nothing, and a cut stream would loop for ever.
    if (inputLength == 0 || available == remaining) break;  // nothing more to give it
  }
  // Stays set: reads and seeks are refused from here on, and bytes produced before the error in
  // this step are not handed out.
  stream->Damaged = true;
  return false;
}

}  // namespace

bool IsPackedPayload(const uint8_t* bytes, uint32_t size) {
  return bytes != nullptr && size >= 4 && ReadU32(bytes) == kPackedSignature;
}

bool CheckPackedHeader(const uint8_t* bytes, uint32_t size, PayloadFault* fault) {
  CLzmaProps properties;
  // The order matters: size is known to cover the fixed header before its fields are read. The
  // stream's offset is worked out in 64 bits, so a huge count cannot wrap into range; 3 records
  // put it at 21 + 3 * 44 = 153, which must not exceed size.
  if (IsPackedPayload(bytes, size) && size >= kPackedHeaderSize &&
      ReadU32(bytes + kPackedMethodOffset) == kPackedMethodLzma &&
      LzmaProps_Decode(&properties, bytes + kPackedPropertiesOffset, kLzmaPropertiesSize) == SZ_OK &&
      properties.dicSize <= kMaxDictionaryBytes &&
      PackedStreamOffset(ReadU32(bytes + kPackedIndexCountOffset)) <= size)
    return true;
  SetFault(fault, kPayloadPackedHeader, 0);
  return false;
}

PackedIndexRecord ReadPackedIndexRecord(const uint8_t* bytes, uint32_t i) {
  // i is not checked: it must be below the index count of a header that passed CheckPackedHeader.
  // Record 2 starts at 21 + 2 * 44 = 109. Sha256 points into bytes, which must outlive the record.
  const uint8_t* r = bytes + kPackedIndexOffset + static_cast<size_t>(i) * kPackedIndexRecordSize;
  return PackedIndexRecord{ReadU32(r + kIndexDataSizeOffset),
                           static_cast<int32_t>(ReadU32(r + kIndexLocationOffset)),
                           ReadU16(r + kIndexSubFolderUnitsOffset),
                           ReadU16(r + kIndexFileNameUnitsOffset), r + kIndexSha256Offset};
}

bool SummarizePackedIndex(const uint8_t* bytes, uint32_t size, PayloadSummary* summary,
                          PayloadFault* fault) {
  ClearFault(fault);
  *summary = PayloadSummary{0, {0, 0, 0}, 0, 0, false};
  if (!CheckPackedHeader(bytes, size, fault)) return false;
  const uint32_t count = ReadU32(bytes + kPackedIndexCountOffset);
  // The container the records describe: the count, then each header and
  // its data; it must be the one the stream decodes to, byte for byte.
  uint64_t container = kContainerCountSize;
  bool ok = count > 0 && count <= INT32_MAX;
  for (uint32_t i = 0; ok && i < count; ++i) {
    PackedIndexRecord r = ReadPackedIndexRecord(bytes, i);
    // Strictly less, to leave room for the terminator. A folder may be empty, a file name may not.
    ok = r.SubFolderUnits < kSubFolderUnits && r.FileNameUnits > 0 &&
         r.FileNameUnits < kFileNameUnits;
    // The sum is 64 bits wide so that sizes past 4 GiB cannot wrap round to the decoded size.
    container += kEntryHeaderSize + static_cast<uint64_t>(r.DataSize);
    SummarizeEntryParts(r.Location, r.DataSize, r.SubFolderUnits, r.FileNameUnits, summary);
  }
  if (ok && container == ReadU32(bytes + kPackedDecodedSizeOffset)) return true;
  *summary = PayloadSummary{0, {0, 0, 0}, 0, 0, false};
  SetFault(fault, kPayloadPackedIndex, kPackedIndexCountOffset);
  return false;
}

bool OpenPayloadStream(const uint8_t* bytes, uint32_t size, const PayloadMemory* memory,
                       PayloadStream* stream, PayloadFault* fault, const PayloadSource* source) {
  ClearFault(fault);
  stream->Embedded = bytes;
  stream->EmbeddedSize = size;
  stream->Packed = IsPackedPayload(bytes, size);
  stream->IndexCount = 0;
  stream->StreamStart = 0;
  stream->Source = source;
  stream->Size = size;
  stream->Position = 0;
  stream->Memory = memory;
  stream->InputUsed = stream->Decoded = 0;
  stream->Handed = 0;
  stream->Damaged = false;
  stream->Finished = false;
  CLzmaDec* decoder = DecoderOf(stream);
  // Done before the first return: it sets the decoder's pointers to null, so closing a stream
  // whose header was refused releases nothing.
  LzmaDec_Construct(decoder);
  if (!stream->Packed) return true;

  CLzmaProps properties;
  if (!CheckPackedHeader(bytes, size, fault)) return false;
  LzmaProps_Decode(&properties, bytes + kPackedPropertiesOffset, kLzmaPropertiesSize);
  stream->Size = ReadU32(bytes + kPackedDecodedSizeOffset);
  stream->IndexCount = ReadU32(bytes + kPackedIndexCountOffset);
  stream->StreamStart = static_cast<uint32_t>(PackedStreamOffset(stream->IndexCount));
  // A container smaller than the dictionary never reaches back further than
  // its own size: a dictionary of that size is enough.
  uint32_t dictionary = properties.dicSize;
  // A 1000-byte container gets 4096, the SDK's smallest dictionary; a 100000-byte one with a 1 MiB
  // dictionary declared gets 100000.
  if (stream->Size < dictionary) dictionary = stream->Size < 4096 ? 4096 : stream->Size;
  Allocator allocator = AllocatorOf(memory);
  // The dictionary is asked for only once the probabilities are there, so on failure it is null
  // and only they may need freeing.
  if (LzmaDec_AllocateProbs(decoder, bytes + kPackedPropertiesOffset, kLzmaPropertiesSize,
                            &allocator.base) != SZ_OK ||
      (decoder->dic = static_cast<Byte*>(memory->Allocate(dictionary))) == nullptr) {
    LzmaDec_FreeProbs(decoder, &allocator.base);
    SetFault(fault, kPayloadNoMemory, 0);
    return false;
  }
  decoder->dicBufSize = dictionary;
  RestartDecoder(stream);
  return true;
}

void ClosePayloadStream(PayloadStream* stream) {
  CLzmaDec* decoder = DecoderOf(stream);
  if (!stream->Packed || stream->Memory == nullptr) return;
  Allocator allocator = AllocatorOf(stream->Memory);
  LzmaDec_FreeProbs(decoder, &allocator.base);
  if (decoder->dic != nullptr) stream->Memory->Release(decoder->dic);
  decoder->dic = nullptr;
}

bool ReadPayloadStream(PayloadStream* stream, uint32_t want, const uint8_t** piece,
                       uint32_t* got) {
  *got = 0;
  if (stream->Position >= stream->Size || stream->Damaged) return false;
  uint32_t left = stream->Size - stream->Position;
  if (want > left) want = left;
  if (!stream->Packed && stream->Source != nullptr) {
    *piece = stream->Source->Read(stream->Source->Context, stream->Position, want, got);
    if (*piece == nullptr || *got == 0) {
      *got = 0;
      stream->Damaged = true;  // the bytes cannot be had
      return false;
    }
  } else if (!stream->Packed) {
    *piece = stream->Embedded + stream->Position;
    *got = want;
  } else {
    CLzmaDec* decoder = DecoderOf(stream);
    // Decodes only when everything ready has been handed out, so a piece never spans the
    // dictionary's wrap and may be shorter than want: 300 bytes ready and 500 wanted give 300, and
    // the caller asks again.
    if (stream->Handed == decoder->dicPos && !DecodeStep(stream)) return false;
    SizeT ready = decoder->dicPos - stream->Handed;
    *piece = decoder->dic + stream->Handed;
    *got = ready < want ? static_cast<uint32_t>(ready) : want;
    stream->Handed += *got;
  }
  stream->Position += *got;
  return true;
}

bool CopyPayloadStream(PayloadStream* stream, uint8_t* dest, uint32_t size) {
  for (uint32_t done = 0; done < size;) {
    const uint8_t* piece;
    uint32_t got;
    if (!ReadPayloadStream(stream, size - done, &piece, &got)) return false;
    for (uint32_t i = 0; i < got; ++i) dest[done + i] = piece[i];
    done += got;
  }
  return true;
}

bool SeekPayloadStream(PayloadStream* stream, uint32_t position) {
  if (position > stream->Size || stream->Damaged) return false;
  if (!stream->Packed) {
    stream->Position = position;
    return true;
  }
  // A packed stream cannot step back: going one byte back at 50 MiB means decoding nearly all of
  // those 50 MiB again.
  if (position < stream->Position) RestartDecoder(stream);
  while (stream->Position < position) {
    const uint8_t* piece;
    uint32_t got;
    if (!ReadPayloadStream(stream, position - stream->Position, &piece, &got)) return false;
  }
  return true;
}

bool PayloadStreamEnded(PayloadStream* stream) {
  if (stream->Position != stream->Size || stream->Damaged) return false;
  // Finished is set by a decode step, and an empty container never runs one, so Size 0 stands in
  // for it below; the input must still be used up.
  if (!stream->Packed) return true;
  // Nothing may follow the stream's end in the resource.
  return (stream->Finished || stream->Size == 0) &&
         stream->InputUsed == stream->EmbeddedSize - stream->StreamStart;
}

bool BeginPayloadWalk(const uint8_t* bytes, uint32_t size, const PayloadMemory* memory,
                      PayloadWalk* walk, PayloadFault* fault, const PayloadSource* source) {
  walk->EntryCount = 0;
  walk->Index = 0;
  walk->DataStart = walk->DataSize = 0;
  walk->NextEntry = kContainerCountSize;
  walk->Sha256 = nullptr;
  if (!OpenPayloadStream(bytes, size, memory, &walk->Stream, fault, source)) return false;
  uint8_t count[kContainerCountSize];
  if (walk->Stream.Size < kContainerCountSize ||
      !CopyPayloadStream(&walk->Stream, count, kContainerCountSize)) {
    // A container shorter than the count is kPayloadNoCount. The stream is closed here, so after a
    // failed begin the caller has nothing to end.
    SetFault(fault, walk->Stream.Damaged ? kPayloadStreamDamaged : kPayloadNoCount, 0);
    ClosePayloadStream(&walk->Stream);
    return false;
  }
  walk->EntryCount = static_cast<int32_t>(ReadU32(count));
  return true;
}

// EntryCount is not looked at, so the caller stops after that many. Each success leaves the stream
// at the entry's first data byte.
bool NextPayloadEntry(PayloadWalk* walk, PayloadEntry* entry, PayloadFault* fault) {
  ClearFault(fault);
  PayloadStream* stream = &walk->Stream;
  uint32_t position = walk->NextEntry;
  uint8_t header[kEntryHeaderSize];
  bool ok = false;
  if (position > stream->Size || stream->Size - position < kEntryHeaderSize) {
    SetFault(fault, kPayloadHeaderPastEnd, position);
  } else if (!SeekPayloadStream(stream, position) ||
             !CopyPayloadStream(stream, header, kEntryHeaderSize)) {
    SetFault(fault, kPayloadStreamDamaged, stream->Position);
  } else {
    ok = ReadEntryHeader(header, position, stream->Size - position - kEntryHeaderSize, entry,
                         fault);
  }
  if (ok && stream->Packed) {
    // The header as decoded is the one the index promised.
    const uint32_t i = static_cast<uint32_t>(walk->Index);
    // An entry past the index gets a record with a null digest, which the test below turns into a
    // fault.
    PackedIndexRecord r = i < stream->IndexCount ? ReadPackedIndexRecord(stream->Embedded, i)
                                                 : PackedIndexRecord{0, 0, 0, 0, nullptr};
    ok = r.Sha256 != nullptr && r.DataSize == entry->DataSize && r.Location == entry->Location &&
         r.SubFolderUnits == TextLength(entry->SubFolder, kSubFolderUnits) &&
         r.FileNameUnits == TextLength(entry->FileName, kFileNameUnits);
    if (!ok) SetFault(fault, kPayloadPackedIndex, position);
    walk->Sha256 = r.Sha256;
  }
  if (!ok) {
    if (fault != nullptr) fault->EntryIndex = walk->Index;
    return false;
  }
  walk->DataStart = position + kEntryHeaderSize;
  walk->DataSize = entry->DataSize;
  walk->NextEntry = walk->DataStart + entry->DataSize;
  // Points into the embedded bytes even when a source is set; ReadEntryData is what goes through
  // the source.
  if (!stream->Packed) entry->Data = stream->Embedded + walk->DataStart;
  ++walk->Index;
  return true;
}

bool ReadEntryData(PayloadWalk* walk, const uint8_t** piece, uint32_t* got) {
  *got = 0;
  uint32_t end = walk->DataStart + walk->DataSize;
  if (walk->Stream.Position >= end) return false;
  return ReadPayloadStream(&walk->Stream, end - walk->Stream.Position, piece, got);
}

bool RewindEntryData(PayloadWalk* walk) { return SeekPayloadStream(&walk->Stream, walk->DataStart); }

void EndPayloadWalk(PayloadWalk* walk) { ClosePayloadStream(&walk->Stream); }

bool CheckEmbeddedPayload(const uint8_t* bytes, uint32_t size, const PayloadMemory* memory,
                          PayloadSummary* summary, PayloadFault* fault,
                          const PayloadSource* source) {
  *summary = PayloadSummary{0, {0, 0, 0}, 0, 0, false};
  PayloadWalk walk;
  if (!BeginPayloadWalk(bytes, size, memory, &walk, fault, source)) return false;
  PayloadStream* stream = &walk.Stream;
  bool ok = true;
  const int32_t count = walk.EntryCount;
  // A product carries files: a count of 0 or less is a damaged count, not
  // an empty product.
  if (count <= 0) {
    SetFault(fault, kPayloadNoEntries, 0);
    ok = false;
  } else if (static_cast<uint32_t>(count) >
             (stream->Size - kContainerCountSize) / kEntryHeaderSize) {
    // Each entry takes a header at least, which bounds the count before the walk. Dividing avoids
    // a product that could overflow, and BeginPayloadWalk has made sure Size covers the count
    // field.
    SetFault(fault, kPayloadCountTooLarge, 0);
    ok = false;
  }
  PayloadEntry entry;
  for (int32_t i = 0; ok && i < count; ++i) {
    ok = NextPayloadEntry(&walk, &entry, fault);
    if (ok) SummarizeEntry(entry, summary);
  }
  if (ok && walk.NextEntry != stream->Size) {
    SetFault(fault, kPayloadTrailingBytes, walk.NextEntry);
    ok = false;
  }
  // An index with too few records has failed in NextPayloadEntry; this catches one with too many.
  if (ok && stream->Packed && stream->IndexCount != static_cast<uint32_t>(count)) {
    SetFault(fault, kPayloadPackedIndex, kPackedIndexCountOffset);
    ok = false;
  }
  // Packed, the stream is decoded to its end, which must be where it says.
  // A stream that does not is the fault, whatever the bytes it gave looked
  // like.
  if (stream->Packed && !(SeekPayloadStream(stream, stream->Size) && PayloadStreamEnded(stream))) {
    // Cleared first so that no entry index or field of the replaced fault is left beside the new
    // kind.
    ClearFault(fault);
    SetFault(fault, kPayloadStreamDamaged, stream->Position);
    ok = false;
  }
  // Reached on every path once the walk has begun, since the checks above set ok instead of
  // returning; a return added before it would leak the dictionary.
  EndPayloadWalk(&walk);
  if (!ok) *summary = PayloadSummary{0, {0, 0, 0}, 0, 0, false};
  return ok;
}
