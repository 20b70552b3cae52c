// Reading the payload container; the layout is drawn in payload_format.h.
// Every read is checked against the bytes that remain before it happens.
#include "payload_format.h"

namespace {

// Little-endian, read byte by byte, so `p` needs no alignment: 10 02 00 00 gives 0x210, or 528.
// The casts come before the shifts so that a high top byte does not shift into an int's sign bit.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Accepts a null `fault`, so callers that want only the yes or no can pass none. EntryIndex is not
// touched here; CheckPayloadContainer fills it in.
void SetFault(PayloadFault* fault, PayloadFaultKind kind, uint32_t offset,
              const char* field = nullptr) {
  if (fault == nullptr) return;
  fault->Kind = kind;
  fault->Offset = offset;
  fault->Field = field;
}

// Copies a text field of `units` units out of `field` into `dest`, which
// has the same capacity. Only the field's own bytes are read.
bool ReadTextField(const uint8_t* field, size_t units, TextUnit* dest) {
  for (size_t i = 0; i < units; ++i) {
    TextUnit unit = static_cast<TextUnit>(field[2 * i] | field[2 * i + 1] << 8);
    dest[i] = unit;
    if (unit == 0) return true;
  }
  // No terminator within the field: `dest` is made empty rather than left as an unterminated text.
  dest[0] = 0;
  return false;
}

bool IsAtolSpace(TextUnit u) { return u == ' ' || (u >= '\t' && u <= '\r'); }

}  // namespace

// Sets every field before the first test, so a failed call still leaves a container with no
// entries. The count is taken as stored, possibly negative or too large; CheckPayloadContainer
// judges it.
bool MakePayloadContainer(const uint8_t* bytes, uint32_t size, PayloadContainer* container,
                          PayloadFault* fault) {
  container->Bytes = bytes;
  container->Size = size;
  container->EntryCount = 0;
  container->Resource = nullptr;
  if (fault != nullptr) *fault = PayloadFault{kPayloadNoFault, -1, 0, nullptr};
  if (bytes == nullptr || size < kContainerCountSize) {
    SetFault(fault, kPayloadNoCount, 0);
    return false;
  }
  container->EntryCount = static_cast<int32_t>(ReadU32(bytes));
  return true;
}

// Reads the entry at `position` and puts the start of the following one in `*next`. On failure
// `*next` keeps its value, but `entry` may already be partly overwritten.
bool ReadPayloadEntry(const PayloadContainer& container, uint32_t position, PayloadEntry* entry,
                      uint32_t* next, PayloadFault* fault) {
  // The first test keeps the subtraction from wrapping below zero. Adding the header size to
  // `position` instead could overflow for a position near the top of the range.
  if (position > container.Size || container.Size - position < kEntryHeaderSize) {
    SetFault(fault, kPayloadHeaderPastEnd, position);
    return false;
  }
  const uint8_t* header = container.Bytes + position;
  uint32_t dataSize = ReadU32(header + kDataSizeOffset);
  // The header is known to fit, so this difference cannot wrap. It also bounds `*next` below,
  // which can at most equal the container's size.
  if (container.Size - position - kEntryHeaderSize < dataSize) {
    SetFault(fault, kPayloadDataPastEnd, position + kEntryHeaderSize);
    return false;
  }

  struct {
    uint32_t offset;
    size_t units;
    TextUnit* dest;
    const char* name;
  } const fields[] = {
      {kFileNameOffset, kFileNameUnits, entry->FileName, "FileName"},
      {kRegisterFlagOffset, kFlagUnits, entry->RegisterFlag, "RegisterFlag"},
      {kHiddenFlagOffset, kFlagUnits, entry->HiddenFlag, "HiddenFlag"},
      {kLocationCodeOffset, kLocationCodeUnits, entry->LocationCode, "LocationCode"},
      {kSubFolderOffset, kSubFolderUnits, entry->SubFolder, "SubFolder"},
  };
  for (const auto& f : fields) {
    if (!ReadTextField(header + f.offset, f.units, f.dest)) {
      SetFault(fault, kPayloadUnterminated, position + f.offset, f.name);
      return false;
    }
  }

  entry->DataSize = dataSize;
  entry->Location = ParseLocationCode(entry->LocationCode);
  // Points into the container's bytes, not to a copy: the entry's data is valid only as long as
  // they are.
  entry->Data = header + kEntryHeaderSize;
  *next = position + kEntryHeaderSize + dataSize;
  return true;
}

// Walks the entries from the first to the last, each starting where the one before it ended, and
// accepts the container only when the last ends exactly at its size. A count of zero or less
// passes without a look at what follows it.
bool CheckPayloadContainer(const PayloadContainer& container, PayloadFault* fault) {
  if (fault != nullptr) *fault = PayloadFault{kPayloadNoFault, -1, 0, nullptr};
  if (container.Bytes == nullptr || container.Size < kContainerCountSize) {
    SetFault(fault, kPayloadNoCount, 0);
    return false;
  }
  int32_t count = container.EntryCount;
  if (count <= 0) return true;
  // Dividing the room left avoids the overflow that count times header size could produce, and
  // refuses an absurd count before the walk starts.
  if (static_cast<uint32_t>(count) > (container.Size - kContainerCountSize) / kEntryHeaderSize) {
    SetFault(fault, kPayloadCountTooLarge, 0);
    return false;
  }

  PayloadEntry entry;
  uint32_t position = kContainerCountSize;
  for (int32_t i = 0; i < count; ++i) {
    // `position` is passed by value and is also the `next` output, so each successful read moves
    // the walk on by one entry.
    if (!ReadPayloadEntry(container, position, &entry, &position, fault)) {
      if (fault != nullptr) fault->EntryIndex = i;
      return false;
    }
  }
  if (position != container.Size) {
    SetFault(fault, kPayloadTrailingBytes, position);
    return false;
  }
  return true;
}

// Leading white space, one optional sign, then digits up to the first other character: " 12x"
// gives 12, "-5" gives -5, and a text without digits gives 0.
int32_t ParseLocationCode(const TextUnit* text) {
  const TextUnit* p = text;
  while (IsAtolSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Held at 2147483648, the value cannot overflow 64 bits however many digits follow. Negated,
    // it is exactly INT32_MIN; without a sign, the test after the loop cuts it to INT32_MAX.
    if (value > INT32_MAX) {
      value = static_cast<int64_t>(INT32_MAX) + 1;  // saturates either way
    }
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

bool IsFlagSet(const TextUnit* text) { return TextEqual(text, T16("true")); }
