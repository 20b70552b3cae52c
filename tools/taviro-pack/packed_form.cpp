// Packing a container with the LZMA SDK's encoder (LzmaEnc.c, the same SDK
// as the setup program's decoder), and reading a packed one back with the
// setup program's own reader.
#include "packed_form.h"

#include <algorithm>
#include <cstdlib>

#include "LzmaEnc.h"
#include "digest.h"

namespace {

void PutU32(std::vector<uint8_t>* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void PutU16(std::vector<uint8_t>* bytes, uint32_t value) {
  for (int i = 0; i < 2; ++i) bytes->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The index of the header (payload_stream.h): one record for each entry the
// container's reader reads, in order. A container that does not read whole
// (the tests' damaged ones) gets the records of the entries before its
// damage, which the setup program refuses with it.
std::vector<uint8_t> IndexOf(const std::vector<uint8_t>& container) {
  std::vector<uint8_t> records;
  PayloadContainer c;
  MakePayloadContainer(container.data(), static_cast<uint32_t>(container.size()), &c, nullptr);
  PayloadEntry entry;
  uint32_t position = kContainerCountSize, count = 0;
  for (int32_t i = 0; i < c.EntryCount && ReadPayloadEntry(c, position, &entry, &position, nullptr);
       ++i, ++count) {
    PutU32(&records, entry.DataSize);
    PutU32(&records, static_cast<uint32_t>(entry.Location));
    PutU16(&records, static_cast<uint32_t>(TextLength(entry.SubFolder, kSubFolderUnits)));
    PutU16(&records, static_cast<uint32_t>(TextLength(entry.FileName, kFileNameUnits)));
    Digest digest = Sha256(std::vector<uint8_t>(entry.Data, entry.Data + entry.DataSize));
    records.insert(records.end(), digest.begin(), digest.end());
  }
  std::vector<uint8_t> index;
  PutU32(&index, count);
  index.insert(index.end(), records.begin(), records.end());
  return index;
}

void* SdkAllocate(void*, size_t bytes) { return std::malloc(bytes); }
void SdkRelease(void*, void* block) { std::free(block); }
ISzAlloc kSdkHeap = {SdkAllocate, SdkRelease};

// The header states a dictionary as 2^n or 3 * 2^(n-1) bytes (n from 12 to
// 31), and the encoder rounds the one it is given up to the next of them.
uint32_t StatedDictionary(uint32_t bytes) {
  for (int i = 11; i <= 30; ++i) {
    if (bytes <= (2u << i)) return 2u << i;
    if (bytes <= (3u << i)) return 3u << i;
  }
  return bytes;
}

// The largest dictionary the header can state that is no larger than `limit`.
uint32_t StatableWithin(uint32_t limit) {
  uint32_t best = 4096;
  for (int i = 11; i <= 30; ++i) {
    if ((2u << i) <= limit) best = 2u << i;
    if ((3u << i) <= limit) best = 3u << i;
  }
  return best;
}

}  // namespace

const PayloadMemory kHeap = {[](size_t bytes) { return std::malloc(bytes); }, std::free};

// Measured on 83 MB of Windows programs and libraries, this encoder at level
// 9 gave a smaller stream than liblzma's raw LZMA1 (preset 9 or 9e), and
// the x86 branch filter before it a larger one: neither is used.
bool PackContainer(const std::vector<uint8_t>& container, std::vector<uint8_t>* packed,
                   std::string* error, uint32_t maxDictionary) {
  if (container.size() > UINT32_MAX) {
    *error = "the container is larger than 4 GiB";
    return false;
  }
  CLzmaEncProps properties;
  LzmaEncProps_Init(&properties);
  properties.level = 9;
  // A dictionary larger than the container would only cost the setup
  // program memory; the reader allocates no more than the container anyway.
  uint32_t dictionary = static_cast<uint32_t>(container.size());
  if (dictionary > maxDictionary) dictionary = maxDictionary;
  if (dictionary < 4096) dictionary = 4096;
  // Stated, it must stay within the limit too (the reader refuses more).
  if (StatedDictionary(dictionary) > maxDictionary) dictionary = StatableWithin(maxDictionary);
  properties.dictSize = dictionary;

  packed->clear();
  PutU32(packed, kPackedSignature);
  PutU32(packed, kPackedMethodLzma);
  PutU32(packed, static_cast<uint32_t>(container.size()));
  packed->resize(kPackedIndexCountOffset);  // the properties come from the encoder
  std::vector<uint8_t> index = IndexOf(container);
  packed->insert(packed->end(), index.begin(), index.end());
  const size_t header = packed->size();
  // LZMA grows bytes it cannot compress by well under 2 %.
  SizeT room = container.size() + container.size() / 32 + 65536;
  packed->resize(header + room);
  SizeT propertiesSize = kLzmaPropertiesSize;
  SRes result = LzmaEncode(packed->data() + header, &room, container.data(), container.size(),
                           &properties, packed->data() + kPackedPropertiesOffset, &propertiesSize,
                           0 /* no end mark: the size is known */, nullptr, &kSdkHeap, &kSdkHeap);
  if (result != SZ_OK || propertiesSize != kLzmaPropertiesSize) {
    *error = "the LZMA encoder failed (" + std::to_string(result) + ")";
    return false;
  }
  packed->resize(header + room);
  return true;
}

std::string TooLargeToStart(uint64_t embedded, uint64_t container, bool stored) {
  if (embedded <= kMaxEmbeddedBytes) return "";
  return "the payload is " + std::to_string(embedded) + " bytes as written (the container " +
         std::to_string(container) + " bytes, " + (stored ? "stored" : "packed") +
         "); a setup program carrying more than " + std::to_string(kMaxEmbeddedBytes) + " bytes (" +
         std::to_string(kMaxEmbeddedBytes >> 20) + " MiB) cannot start on a 32-bit system";
}

bool UnpackPayload(const std::vector<uint8_t>& embedded, std::vector<uint8_t>* container,
                   PayloadFault* fault) {
  const uint32_t size = static_cast<uint32_t>(embedded.size());
  if (!IsPackedPayload(embedded.data(), size)) {
    *container = embedded;
    return true;
  }
  PayloadStream stream;
  if (!OpenPayloadStream(embedded.data(), size, &kHeap, &stream, fault)) return false;
  container->resize(stream.Size);
  bool ok = CopyPayloadStream(&stream, container->data(), stream.Size) &&
            PayloadStreamEnded(&stream);
  ClosePayloadStream(&stream);
  if (!ok) {
    if (fault != nullptr)
      *fault = PayloadFault{kPayloadStreamDamaged, -1, stream.Position, nullptr, kNameOk};
    return false;
  }
  // The index must be the one this container makes, its digests included.
  std::vector<uint8_t> index = IndexOf(*container);
  if (!std::equal(index.begin(), index.end(), embedded.begin() + kPackedIndexCountOffset,
                  embedded.begin() + stream.StreamStart) ||
      index.size() != stream.StreamStart - kPackedIndexCountOffset) {
    if (fault != nullptr)
      *fault = PayloadFault{kPayloadPackedIndex, -1, kPackedIndexCountOffset, nullptr, kNameOk};
    return false;
  }
  return true;
}
