// A minimal reader of PE resource directories, checked at every read.
#include "pe_resource.h"

namespace {

// A little-endian view of the file's bytes. U16 and U32 do not check anything, so each read must
// follow a Has call, or a range test that covers it. It keeps a reference, so the vector has to
// outlive it.
class Bytes {
 public:
  explicit Bytes(const std::vector<uint8_t>& data) : data_(data) {}
  bool Has(size_t offset, size_t size) const {
    // Subtracting after the first test avoids a sum that could wrap. With 100 bytes, offset 96 and
    // size 8, 4 bytes are left and the answer is false.
    return offset <= data_.size() && data_.size() - offset >= size;
  }
  uint16_t U16(size_t o) const { return static_cast<uint16_t>(data_[o] | data_[o + 1] << 8); }
  uint32_t U32(size_t o) const {
    return static_cast<uint32_t>(U16(o)) | static_cast<uint32_t>(U16(o + 2)) << 16;
  }

 private:
  const std::vector<uint8_t>& data_;
};

struct Section {
  uint32_t VirtualAddress, VirtualSize, RawSize, RawOffset;
};

// Returns false so that a caller can set the message and leave in one statement; `error` may be
// null.
bool Fail(std::string* error, const char* what) {
  if (error != nullptr) *error = what;
  return false;
}

char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }

// Maps an address in the loaded image to its offset in the file.
bool RvaToOffset(const std::vector<Section>& sections, uint32_t rva, uint32_t size,
                 size_t* offset) {
  for (const Section& s : sections) {
    // Keeps the unsigned subtraction below from wrapping.
    if (rva < s.VirtualAddress) continue;
    uint64_t within = rva - s.VirtualAddress;
    // Measured against the bytes on disk, since memory beyond them has no place in the file. With
    // a section at 0x2000 stored at 0x600, address 0x2010 gives offset 0x610.
    if (within + size > s.RawSize) continue;
    *offset = static_cast<size_t>(s.RawOffset + within);
    return true;
  }
  return false;
}

struct DirectoryEntry {
  uint32_t Name;
  uint32_t Target;
};

// Reads the entries of the resource directory at `dir` (relative to the
// resource root `root`, which spans `rootSize` bytes).
bool ReadDirectory(const Bytes& b, size_t root, size_t rootSize, uint32_t dir,
                   std::vector<DirectoryEntry>* entries) {
  // A directory starts with a 16-byte header; the entry counts, named then numeric, are at 12 and
  // 14.
  if (dir > rootSize || rootSize - dir < 16 || !b.Has(root + dir, 16)) return false;
  size_t count = static_cast<size_t>(b.U16(root + dir + 12)) + b.U16(root + dir + 14);
  // Dividing the room left avoids a product that could overflow: a root of 100 bytes has room for
  // (100 - 16) / 8 = 10 entries.
  if ((rootSize - dir - 16) / 8 < count || !b.Has(root + dir + 16, count * 8)) return false;
  entries->clear();
  for (size_t i = 0; i < count; ++i) {
    size_t at = root + dir + 16 + i * 8;
    entries->push_back({b.U32(at), b.U32(at + 4)});
  }
  return true;
}

bool NameMatches(const Bytes& b, size_t root, size_t rootSize, uint32_t name,
                 const std::u16string& wanted) {
  // The high bit marks a name given as text; the other 31 bits are its offset from the root.
  // Numeric names never match.
  if ((name & 0x80000000u) == 0) return false;
  uint32_t at = name & 0x7FFFFFFFu;
  if (at > rootSize || rootSize - at < 2 || !b.Has(root + at, 2)) return false;
  size_t length = b.U16(root + at);
  // The length counts UTF-16 units, not bytes. Testing against rootSize is enough here, because
  // FindPeResource takes a root only if its whole span lies in the file.
  if (length != wanted.size() || (rootSize - at - 2) / 2 < length) return false;
  for (size_t i = 0; i < length; ++i) {
    char16_t c = static_cast<char16_t>(b.U16(root + at + 2 + 2 * i));
    if (FoldAscii(c) != FoldAscii(wanted[i])) return false;
  }
  return true;
}

}  // namespace

bool LooksLikePeFile(const std::vector<uint8_t>& file) {
  return file.size() >= 2 && file[0] == 'M' && file[1] == 'Z';
}

// Walks three directory levels: type, id, language. `span` is written only on success.
bool FindPeResource(const std::vector<uint8_t>& file, const std::u16string& typeName, uint16_t id,
                    uint16_t language, PeResourceSpan* span, std::string* error) {
  Bytes b(file);
  if (!b.Has(0, 0x40)) return Fail(error, "not a PE file: too short");
  size_t pe = b.U32(0x3C);
  // 24 bytes are the 4-byte signature "PE\0\0" and the 20-byte file header behind it.
  if (!b.Has(pe, 24) || b.U32(pe) != 0x00004550u) return Fail(error, "not a PE file: no PE header");
  size_t sectionCount = b.U16(pe + 6);
  size_t optionalSize = b.U16(pe + 20);
  size_t optional = pe + 24;
  if (!b.Has(optional, optionalSize) || optionalSize < 2)
    return Fail(error, "PE optional header runs past the end");
  uint16_t magic = b.U16(optional);
  // The number of data directories sits at 92 in a 32-bit (PE32) header and at 108 in a 64-bit
  // (PE32+) one.
  size_t countAt = magic == 0x10b ? 92 : magic == 0x20b ? 108 : 0;
  if (countAt == 0) return Fail(error, "PE optional header of unknown kind");
  if (optionalSize < countAt + 4) return Fail(error, "PE optional header too short");
  uint32_t directories = b.U32(optional + countAt);
  size_t resourceAt = countAt + 4 + 2 * 8;  // the third data directory
  if (directories < 3 || optionalSize < resourceAt + 8) return Fail(error, "PE file has no resources");
  uint32_t resourceRva = b.U32(optional + resourceAt);
  uint32_t resourceSize = b.U32(optional + resourceAt + 4);
  if (resourceRva == 0 || resourceSize == 0) return Fail(error, "PE file has no resources");

  std::vector<Section> sections;
  size_t table = optional + optionalSize;
  // The empty Has comes first so that the subtraction after it cannot wrap.
  if (!b.Has(table, 0) || sectionCount > (file.size() - table) / 40 || !b.Has(table, sectionCount * 40))
    return Fail(error, "PE section table runs past the end");
  for (size_t i = 0; i < sectionCount; ++i) {
    size_t s = table + i * 40;
    // The file stores the virtual size (8) before the address (12); the struct has them the other
    // way round.
    Section section{b.U32(s + 12), b.U32(s + 8), b.U32(s + 16), b.U32(s + 20)};
    if (!b.Has(section.RawOffset, section.RawSize)) continue;  // a section cut off: unusable
    sections.push_back(section);
  }

  size_t root = 0;
  if (!RvaToOffset(sections, resourceRva, resourceSize, &root))
    return Fail(error, "PE resource directory lies outside the file");

  std::vector<DirectoryEntry> entries;
  if (!ReadDirectory(b, root, resourceSize, 0, &entries))
    return Fail(error, "PE resource directory damaged");
  uint32_t typeDir = 0;
  for (const DirectoryEntry& e : entries) {
    if (NameMatches(b, root, resourceSize, e.Name, typeName) && (e.Target & 0x80000000u) != 0) {
      typeDir = e.Target & 0x7FFFFFFFu;
      break;
    }
  }
  // Zero can mean "not found" because offset 0 is the root directory itself.
  if (typeDir == 0) return Fail(error, "the program holds no payload resource (type not found)");

  if (!ReadDirectory(b, root, resourceSize, typeDir, &entries))
    return Fail(error, "PE resource directory damaged");
  uint32_t idDir = 0;
  for (const DirectoryEntry& e : entries) {
    // A text name has its high bit set, so it cannot equal a 16-bit id.
    if (e.Name == id && (e.Target & 0x80000000u) != 0) {
      idDir = e.Target & 0x7FFFFFFFu;
      break;
    }
  }
  if (idDir == 0) return Fail(error, "the program holds no payload resource (id not found)");

  if (!ReadDirectory(b, root, resourceSize, idDir, &entries) || entries.empty())
    return Fail(error, "PE resource directory damaged");
  const DirectoryEntry* chosen = &entries[0];
  for (const DirectoryEntry& e : entries) {
    if (e.Name == language) chosen = &e;
  }
  // At the language level the target must be a data entry, not a further directory.
  if ((chosen->Target & 0x80000000u) != 0) return Fail(error, "PE resource directory damaged");
  uint32_t dataEntry = chosen->Target;
  if (dataEntry > resourceSize || resourceSize - dataEntry < 16 || !b.Has(root + dataEntry, 16))
    return Fail(error, "PE resource directory damaged");
  // Unlike the offsets above, this is an address in the loaded image, so it goes through the
  // sections again.
  uint32_t dataRva = b.U32(root + dataEntry);
  uint32_t dataSize = b.U32(root + dataEntry + 4);
  size_t offset = 0;
  if (!RvaToOffset(sections, dataRva, dataSize, &offset))
    return Fail(error, "the payload resource lies outside the file");
  span->Offset = offset;
  span->Size = dataSize;
  span->Language = static_cast<uint16_t>(chosen->Name);
  return true;
}
