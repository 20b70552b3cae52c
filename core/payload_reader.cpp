// Reading the payload container; the layout is drawn in payload_format.h.
// Every read is checked against the bytes that remain before it happens.
#include "payload_format.h"

namespace {

// Built byte by byte, so p needs no alignment and the host's byte order does not matter: 2C 01 00
// 00 gives 0x12C = 300. The casts come first because a high byte shifted by 24 as an int would run
// into the sign bit.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void SetFault(PayloadFault* fault, PayloadFaultKind kind, uint32_t offset,
              const char* field = nullptr, PayloadNameFault name = kNameOk) {
  if (fault == nullptr) return;
  fault->Kind = kind;
  fault->Offset = offset;
  fault->Field = field;
  fault->Name = name;
}

}  // namespace

// dest must have room for all the units. What follows the terminator is neither copied nor
// checked; a field with no terminator leaves dest an empty text, not a cut one.
bool ReadTextField(const uint8_t* field, size_t units, TextUnit* dest) {
  for (size_t i = 0; i < units; ++i) {
    TextUnit unit = static_cast<TextUnit>(field[2 * i] | field[2 * i + 1] << 8);
    dest[i] = unit;
    if (unit == 0) return true;
  }
  dest[0] = 0;
  return false;
}

namespace {

bool IsAtolSpace(TextUnit u) { return u == ' ' || (u >= '\t' && u <= '\r'); }

// The names Win32 opens as devices in any folder, whatever follows the
// first "." and with spaces before it ignored: "nul.txt" and "COM1 .log"
// are devices too.
bool IsDeviceName(const TextUnit* level, size_t length) {
  // n ends as the length of the base name: for "COM1 .log" it is 5 at the dot, then 4 with the
  // space dropped.
  size_t n = 0;
  while (n < length && level[n] != '.') ++n;
  while (n > 0 && level[n - 1] == ' ') --n;
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kDevices) {
    size_t i = 0;
    while (i < n && device[i] != 0 && TextFoldAscii(level[i]) == device[i]) ++i;
    if (i == n && device[i] == 0) return true;
  }
  // The length is tested first, which keeps the four reads inside the name. COM1 to COM9 and LPT1
  // to LPT9 match; COM0 and COM10 do not.
  return n == 4 && level[3] >= '1' && level[3] <= '9' &&
         ((TextFoldAscii(level[0]) == 'C' && TextFoldAscii(level[1]) == 'O' && TextFoldAscii(level[2]) == 'M') ||
          (TextFoldAscii(level[0]) == 'L' && TextFoldAscii(level[1]) == 'P' && TextFoldAscii(level[2]) == 'T'));
}

}  // namespace

bool MakePayloadContainer(const uint8_t* bytes, uint32_t size, PayloadContainer* container,
                          PayloadFault* fault) {
  container->Bytes = bytes;
  container->Size = size;
  container->EntryCount = 0;
  container->Resource = nullptr;
  if (fault != nullptr) *fault = PayloadFault{kPayloadNoFault, -1, 0, nullptr, kNameOk};
  if (bytes == nullptr || size < kContainerCountSize) {
    SetFault(fault, kPayloadNoCount, 0);
    return false;
  }
  container->EntryCount = static_cast<int32_t>(ReadU32(bytes));
  return true;
}

bool ReadEntryHeader(const uint8_t* header, uint32_t position, uint32_t remaining,
                     PayloadEntry* entry, PayloadFault* fault) {
  uint32_t dataSize = ReadU32(header + kDataSizeOffset);
  // remaining is what follows the header, and comparing with it avoids a sum with position that
  // could wrap: with 100 bytes left, a size of 100 passes and 101 is a fault.
  if (remaining < dataSize) {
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

  // Every entry, whatever its location: a name that leaves its folder is
  // damage, not a choice.
  PayloadNameFault name = CheckPayloadFileName(entry->FileName);
  if (name != kNameOk) {
    SetFault(fault, kPayloadBadName, position + kFileNameOffset, "FileName", name);
    return false;
  }
  // Both name checks come after the loop above, which has proved a terminator in each text; the
  // folder scan has no other bound.
  name = CheckPayloadSubFolder(entry->SubFolder);
  if (name != kNameOk) {
    SetFault(fault, kPayloadBadName, position + kSubFolderOffset, "SubFolder", name);
    return false;
  }

  entry->DataSize = dataSize;
  entry->Location = ParseLocationCode(entry->LocationCode);
  entry->Data = nullptr;
  return true;
}

bool ReadPayloadEntry(const PayloadContainer& container, uint32_t position, PayloadEntry* entry,
                      uint32_t* next, PayloadFault* fault) {
  // The first test keeps the subtraction from wrapping: at position 12 of 10 bytes it would give a
  // huge remainder and let the read through.
  if (position > container.Size || container.Size - position < kEntryHeaderSize) {
    SetFault(fault, kPayloadHeaderPastEnd, position);
    return false;
  }
  const uint8_t* header = container.Bytes + position;
  if (!ReadEntryHeader(header, position, container.Size - position - kEntryHeaderSize, entry,
                       fault))
    return false;
  // DataSize was held to the bytes that remain, so the next position is at most Size and its sum
  // cannot wrap.
  entry->Data = header + kEntryHeaderSize;
  *next = position + kEntryHeaderSize + entry->DataSize;
  return true;
}

PayloadNameFault CheckNameLevel(const TextUnit* level, size_t length) {
  if (length == 0) return kNameEmpty;
  for (size_t i = 0; i < length; ++i) {
    TextUnit c = level[i];
    // Folder levels are split at "\" before they get here, so in a folder this catches "/"; in a
    // file name it catches both.
    if (c == '\\' || c == '/') return kNameSeparator;
    if (c == ':') return kNameColon;
    if (c < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*')
      return kNameForbiddenUnit;
  }
  // Tested before the ending, which would otherwise report "." and ".." as names ending in a dot.
  if ((length == 1 && level[0] == '.') || (length == 2 && level[0] == '.' && level[1] == '.'))
    return kNameDotLevel;
  // Win32 drops such endings when it opens a path, so "a.txt." would reach "a.txt".
  if (level[length - 1] == '.' || level[length - 1] == ' ') return kNameEndsInDotOrSpace;
  if (IsDeviceName(level, length)) return kNameDevice;
  return kNameOk;
}

PayloadNameFault CheckPayloadFileName(const TextUnit* name) {
  return CheckNameLevel(name, TextLength(name, kFileNameUnits));
}

PayloadNameFault CheckPayloadSubFolder(const TextUnit* folder) {
  const TextUnit* p = folder;
  if (*p == 0) return kNameOk;
  for (;;) {
    const TextUnit* start = p;
    while (*p != 0 && *p != '\\') ++p;
    PayloadNameFault level = CheckNameLevel(start, static_cast<size_t>(p - start));
    // A leading, doubled or final "\" gives an empty level: "a\b" has two levels, "a\" a second
    // one of length 0.
    if (level == kNameEmpty) return kNameEmptyLevel;
    if (level != kNameOk) return level;
    if (*p == 0) return kNameOk;
    ++p;  // past the "\"; a level must follow it
  }
}

// Reads as atol does: leading space, one sign, digits up to the first other unit, and 0 when there
// are none. " -12x" gives -12.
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
    if (value > INT32_MAX) {
      // Held at 2^31 however many digits follow, so the int64 never overflows. Negated, that is
      // exactly INT32_MIN; positive, the last test brings it down to INT32_MAX.
      value = static_cast<int64_t>(INT32_MAX) + 1;  // saturates either way
    }
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

bool IsFlagSet(const TextUnit* text) { return TextEqual(text, T16("true")); }
