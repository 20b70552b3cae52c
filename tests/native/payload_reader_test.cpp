// The container reader and its whole-container check, on containers made by
// the writer and on damaged copies of them. Every damaged buffer is a heap
// block of exactly its size, so a read past it fails under ASan.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "payload_format.h"
#include "payload_name_cases.h"
#include "payload_stream.h"
#include "payload_writer.h"
#include "test_text.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The parameters follow how often the tests set them, not the order of PayloadFile's members, so
// the initializer below reorders them. A change to the order in that struct has to be matched
// here, since most members share one type.
PayloadFile File(const std::u16string& name, const std::string& data, const std::u16string& location,
                 const std::u16string& subfolder = u"", const std::u16string& reg = u"",
                 const std::u16string& hidden = u"") {
  return PayloadFile{name, reg, hidden, location, subfolder, Bytes(data)};
}

// Tests build containers with deliberately bad names through this helper, so it relies on Add
// checking field lengths but accepting names that the check later refuses. A failed Add is
// reported and packing goes on with the next file.
std::vector<uint8_t> Pack(const std::vector<PayloadFile>& files) {
  PayloadWriter writer;
  for (const PayloadFile& f : files) {
    PayloadWriteError error;
    EXPECT_TRUE(writer.Add(f, &error)) << error.Field;
  }
  return writer.Bytes();
}

// A copy of `bytes` in a heap block of exactly `size` bytes.
struct Exact {
  std::unique_ptr<uint8_t[]> data;
  uint32_t size;
  // `size` may be smaller than the vector, which gives a truncated copy, but must not be larger,
  // or the memcpy reads past the source. Size 0 still allocates one byte.
  Exact(const std::vector<uint8_t>& bytes, size_t size)
      : data(new uint8_t[size == 0 ? 1 : size]), size(static_cast<uint32_t>(size)) {
    memcpy(data.get(), bytes.data(), size);
  }
  // The container points into this block, so the Exact must outlive it. The result of
  // MakePayloadContainer is dropped here, so use View only with at least the four count bytes; the
  // truncation test calls the function itself for that reason.
  PayloadContainer View() const {
    PayloadContainer c;
    MakePayloadContainer(data.get(), size, &c, nullptr);
    return c;
  }
};

// The whole-container check (the setup program's and taviro-pack's) of a
// stored container.
const PayloadMemory kHeap = {[](size_t bytes) { return std::malloc(bytes); }, std::free};
// Runs the check with plain malloc and free and throws the summary away. `fault` may be null when
// a test only needs the verdict.
bool CheckStored(const PayloadContainer& c, PayloadFault* fault) {
  PayloadSummary summary;
  return CheckEmbeddedPayload(c.Bytes, c.Size, &kHeap, &summary, fault);
}

// Writes the low byte first, as the format stores numbers: 0x7FFFFFFF becomes FF FF FF 7F. The
// caller must leave four bytes at `at`.
void PutU32(std::vector<uint8_t>* bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// For buffers that must be refused: an accepted one fails the calling test, and the fault returned
// is then still the zeroed one.
PayloadFault Check(const std::vector<uint8_t>& bytes) {
  Exact exact(bytes, bytes.size());
  PayloadContainer c = exact.View();
  PayloadFault fault{};
  EXPECT_FALSE(CheckStored(c, &fault));
  return fault;
}

TEST(PayloadReader, RoundTripKeepsOrderTextsAndData) {
  std::vector<uint8_t> bytes = Pack({
      File(u"Quelmar.exe", "MZ-program", u"1"),
      File(u"empty.txt", "", u"1", u"Tmp"),
      File(u"库.dll", "library", u" 2", u"bin", u"true", u"TRUE"),
  });
  Exact exact(bytes, bytes.size());
  PayloadContainer c = exact.View();
  ASSERT_EQ(c.EntryCount, 3);
  ASSERT_TRUE(CheckStored(c, nullptr));

  PayloadEntry e;
  uint32_t position = kContainerCountSize, next = 0;
  ASSERT_TRUE(ReadPayloadEntry(c, position, &e, &next, nullptr));
  EXPECT_EQ(Utf8(e.FileName), "Quelmar.exe");
  EXPECT_EQ(e.DataSize, 10u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.Data), e.DataSize), "MZ-program");
  EXPECT_EQ(e.Data, exact.data.get() + 4 + kEntryHeaderSize) << "data is used in place";
  // 4 + 940 + 10 = 954, so the second header starts at 954 and, having no data, the third at 1894.
  EXPECT_EQ(next, 4 + kEntryHeaderSize + 10);

  // DataSize 0: the next header starts right after these 940 bytes.
  position = next;
  ASSERT_TRUE(ReadPayloadEntry(c, position, &e, &next, nullptr));
  EXPECT_EQ(e.DataSize, 0u);
  EXPECT_EQ(Utf8(e.SubFolder), "Tmp");
  EXPECT_EQ(next, position + kEntryHeaderSize);

  position = next;
  ASSERT_TRUE(ReadPayloadEntry(c, position, &e, &next, nullptr));
  EXPECT_EQ(Utf8(e.FileName), "库.dll");
  // The code keeps its leading space as text, while the parsed Location is the number 2.
  EXPECT_EQ(Utf8(e.LocationCode), " 2");
  EXPECT_EQ(e.Location, 2);
  EXPECT_EQ(Utf8(e.SubFolder), "bin");
  EXPECT_TRUE(IsFlagSet(e.RegisterFlag));
  // The flag comparison is case-sensitive: "true" sets a flag, "TRUE" does not.
  EXPECT_FALSE(IsFlagSet(e.HiddenFlag));
  // The third entry ends at 1894 + 940 + 7 = 2841, exactly the container's size, so no byte is
  // left over.
  EXPECT_EQ(next, c.Size);
}

// Pins the layout with literal offsets instead of the reader's own constants, so a writer and
// reader that change together still fail here.
TEST(PayloadReader, HeaderFieldsSitAtTheirOffsets) {
  std::vector<uint8_t> bytes = Pack({File(u"ab", "xyz", u"12", u"cd", u"ef", u"gh")});
  ASSERT_EQ(bytes.size(), 4 + kEntryHeaderSize + 3);
  const uint8_t* h = bytes.data() + 4;
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(h[0], 3);
  // Text units are 16 bits, low byte first.
  auto unitAt = [&](uint32_t offset) { return h[offset] | h[offset + 1] << 8; };
  EXPECT_EQ(unitAt(4), 'a');
  EXPECT_EQ(unitAt(6), 'b');
  EXPECT_EQ(unitAt(8), 0);
  EXPECT_EQ(unitAt(404), 'e');
  EXPECT_EQ(unitAt(414), 'g');
  EXPECT_EQ(unitAt(424), '1');
  EXPECT_EQ(unitAt(426), '2');
  EXPECT_EQ(unitAt(428), 0);
  EXPECT_EQ(unitAt(430), 'c');
  // The last of SubFolder's 255 units, 430 + 2 * 254, just before the data at 940.
  EXPECT_EQ(unitAt(938), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + 940), 3), "xyz");
}

// A count of 0 or less is damage, whatever follows it: 13 whole entries,
// other bytes, or nothing at all.
TEST(PayloadReader, CountZeroOrNegativeIsDamaged) {
  std::vector<uint8_t> bytes = Pack({File(u"a", "data", u"1")});
  for (int32_t count : {0, -1, -13, INT32_MIN}) {
    SCOPED_TRACE(count);
    // EntryCount is signed, so -1 is stored as 0xFFFFFFFF and must be read back as -1, not as a
    // huge count.
    PutU32(&bytes, 0, static_cast<uint32_t>(count));
    Exact exact(bytes, bytes.size());
    PayloadContainer c = exact.View();
    EXPECT_EQ(c.EntryCount, count);
    PayloadFault fault;
    EXPECT_FALSE(CheckStored(c, &fault));
    EXPECT_EQ(fault.Kind, kPayloadNoEntries);
    EXPECT_EQ(fault.Offset, 0u);
  }
  // Four bytes are enough to make a container, so the refusal comes from the check and not from
  // MakePayloadContainer.
  Exact justCount(std::vector<uint8_t>(4, 0), 4);
  EXPECT_FALSE(CheckStored(justCount.View(), nullptr));
}

TEST(PayloadReader, FieldsFilledToCapacityRoundTripAndOneMoreIsRefused) {
  // Each text is one unit short of its field, which leaves room for the terminator: 199 of 200,
  // 254 of 255, 4 of 5 and 2 of 3.
  PayloadFile full = File(std::u16string(199, u'名'), "d", u"12", std::u16string(254, u's'),
                          u"abcd", u"wxyz");
  std::vector<uint8_t> bytes = Pack({full});
  Exact exact(bytes, bytes.size());
  PayloadContainer c = exact.View();
  PayloadEntry e;
  uint32_t next;
  ASSERT_TRUE(ReadPayloadEntry(c, 4, &e, &next, nullptr));
  EXPECT_EQ(std::u16string(e.FileName), full.FileName);
  EXPECT_EQ(std::u16string(e.SubFolder), full.SubFolder);
  EXPECT_EQ(std::u16string(e.RegisterFlag), u"abcd");
  EXPECT_EQ(std::u16string(e.HiddenFlag), u"wxyz");
  EXPECT_EQ(std::u16string(e.LocationCode), u"12");

  struct Case {
    std::u16string PayloadFile::*member;
    size_t units;
    const char* field;
  } const cases[] = {
      {&PayloadFile::FileName, 200, "FileName"},  {&PayloadFile::RegisterFlag, 5, "RegisterFlag"},
      {&PayloadFile::HiddenFlag, 5, "HiddenFlag"}, {&PayloadFile::LocationCode, 3, "LocationCode"},
      {&PayloadFile::SubFolder, 255, "SubFolder"},
  };
  for (const Case& k : cases) {
    PayloadFile tooLong = full;
    // Only one field is too long, so the error must name that one. The length equals the whole
    // field, leaving no unit for the terminator.
    tooLong.*k.member = std::u16string(k.units, u'x');
    PayloadWriter writer;
    PayloadWriteError error;
    EXPECT_FALSE(writer.Add(tooLong, &error)) << k.field;
    EXPECT_EQ(error.Field, k.field);
    EXPECT_EQ(writer.Count(), 0);
    EXPECT_EQ(writer.Bytes().size(), 4u) << "nothing appended";
  }
}

// A field whose every unit is set holds no terminator: the reader refuses
// it instead of reading on into the next field.
TEST(PayloadReader, FieldWithoutTerminatorIsRefused) {
  struct Case {
    uint32_t offset;
    size_t units;
    const char* field;
  } const cases[] = {{4, 200, "FileName"},   {404, 5, "RegisterFlag"}, {414, 5, "HiddenFlag"},
                     {424, 3, "LocationCode"}, {430, 255, "SubFolder"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.field);
    std::vector<uint8_t> bytes = Pack({File(u"a", "", u"1"), File(u"b", "", u"1")});
    uint32_t second = 4 + kEntryHeaderSize;
    // Each unit becomes 0x3737, so no zero is left in the field. SubFolder ends at 430 + 510 =
    // 940, and this entry has no data, so reading on from there leaves the heap block.
    for (size_t i = 0; i < 2 * k.units; ++i) bytes[second + k.offset + i] = '7';
    PayloadFault fault = Check(bytes);
    EXPECT_EQ(fault.Kind, kPayloadUnterminated);
    EXPECT_EQ(fault.EntryIndex, 1);
    EXPECT_EQ(fault.Offset, second + k.offset);
    EXPECT_STREQ(fault.Field, k.field);
  }
}

TEST(PayloadReader, TruncatedAtAnyOffsetIsRefused) {
  std::vector<uint8_t> bytes = Pack({File(u"a.dll", "0123456789", u"1", u"bin"),
                                     File(u"b.txt", "", u"1"), File(u"c.exe", "xyz", u"0")});
  // The count still says three entries, so every cut loses something it promises, down to the last
  // byte of "xyz".
  for (size_t size = 0; size < bytes.size(); ++size) {
    Exact exact(bytes, size);
    PayloadContainer c;
    PayloadFault fault{};
    bool made = MakePayloadContainer(exact.data.get(), exact.size, &c, &fault);
    EXPECT_EQ(made, size >= 4) << size;
    if (!made) {
      EXPECT_EQ(fault.Kind, kPayloadNoCount);
      continue;
    }
    EXPECT_FALSE(CheckStored(c, &fault)) << size;
    EXPECT_NE(fault.Kind, kPayloadNoFault) << size;
    // The reported offset may be the cut itself but not a place beyond it.
    EXPECT_LE(fault.Offset, size) << size;
  }
}

TEST(PayloadReader, CountsAndSizesThatRunPastTheEndAreRefused) {
  // The container is 4 + 940 + 2000 + 940 + 2 = 3886 bytes. Its 3882 bytes after the count have
  // room for four headers, so a count of 5 is refused at once, while 3 passes that bound and fails
  // only when the third header is looked for at 3886. The 2000 data bytes make that difference.
  const std::vector<uint8_t> good =
      Pack({File(u"a", std::string(2000, 'a'), u"1"), File(u"b", "bb", u"1")});
  const uint32_t second = 4 + kEntryHeaderSize + 2000;
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    PayloadFaultKind kind;
    // -1 when the fault belongs to the container as a whole and not to one entry.
    int32_t entry;
    uint32_t offset;
  } const cases[] = {
      {"count far beyond what fits", 0, 0x7FFFFFFF, kPayloadCountTooLarge, -1, 0},
      {"count one beyond what fits", 0, 5, kPayloadCountTooLarge, -1, 0},
      {"count that fits but has no header", 0, 3, kPayloadHeaderPastEnd, 2, second + 942},
      {"count below the entries", 0, 1, kPayloadTrailingBytes, -1, second},
      {"first DataSize too large", 4, 0xFFFFFFFF, kPayloadDataPastEnd, 0, 944},
      {"last DataSize one too large", second, 3, kPayloadDataPastEnd, 1, second + 940},
      // The second header is then read one byte early: its DataSize is garbage.
      {"first DataSize one too small", 4, 1999, kPayloadDataPastEnd, 1, second - 1 + 940},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<uint8_t> bytes = good;
    PutU32(&bytes, k.at, k.value);
    // In the last case the second header is read from 2943: an 'a' (0x61) and then the true size 2
    // give 0x261 = 609, with three bytes left after that header.
    PayloadFault fault = Check(bytes);
    EXPECT_EQ(fault.Kind, k.kind);
    EXPECT_EQ(fault.EntryIndex, k.entry);
    EXPECT_EQ(fault.Offset, k.offset);
  }
}

// Each name of the table as the second entry of a container, behind a
// plain one: a name that could leave its folder makes the whole container
// damaged, whatever the entry's location.
TEST(PayloadReader, NamesAreConfinedToTheirFolders) {
  for (size_t i = 0; i < sizeof kPayloadNameCases / sizeof kPayloadNameCases[0]; ++i) {
    const PayloadNameCase& k = kPayloadNameCases[i];
    for (const char16_t* location : {u"1", u"2", u"0"}) {
      // The texts are cut to 20 units because some table names fill their whole field.
      SCOPED_TRACE("case " + std::to_string(i) + " (" + Utf16ToUtf8(k.FileName.substr(0, 20)) +
                   " in " + Utf16ToUtf8(k.SubFolder.substr(0, 20)) + "), location " +
                   Utf16ToUtf8(location));
      std::vector<uint8_t> bytes =
          Pack({File(u"first.txt", "1", u"1", u"bin"), File(k.FileName, "2", location, k.SubFolder)});
      Exact exact(bytes, bytes.size());
      PayloadContainer c = exact.View();
      PayloadFault fault{};
      EXPECT_EQ(CheckStored(c, &fault), k.Expected == kNameOk);
      PayloadEntry e;
      // The first entry holds one data byte, so the second header starts at 945.
      uint32_t second = 4 + kEntryHeaderSize + 1, next = 0;
      EXPECT_EQ(ReadPayloadEntry(c, second, &e, &next, nullptr), k.Expected == kNameOk)
          << "the reader alone refuses it too";
      // Well-formed rows have a null Field, which must not reach the std::string built from it
      // below.
      if (k.Expected == kNameOk) continue;
      EXPECT_EQ(fault.Kind, kPayloadBadName);
      EXPECT_EQ(fault.Name, k.Expected);
      EXPECT_EQ(fault.EntryIndex, 1);
      EXPECT_STREQ(fault.Field, k.Field);
      EXPECT_EQ(fault.Offset,
                second + (std::string(k.Field) == "FileName" ? kFileNameOffset : kSubFolderOffset));
    }
  }
}

TEST(PayloadReader, ReaderRefusesPositionsOutsideTheContainer) {
  std::vector<uint8_t> bytes = Pack({File(u"a", "x", u"1")});
  Exact exact(bytes, bytes.size());
  PayloadContainer c = exact.View();
  PayloadEntry e;
  uint32_t next = 12345;
  PayloadFault fault{};
  // The container is 945 bytes. 0xFFFFFFFF + 940 wraps to 939 in 32 bits, so a bound tested by
  // that sum would let it through. From 5 a header just fits, but its DataSize reads as
  // 0x61000000, the 'a' of the name in the top byte, with no data left.
  for (uint32_t position : {c.Size, c.Size + 1, 0xFFFFFFFFu, 5u}) {
    EXPECT_FALSE(ReadPayloadEntry(c, position, &e, &next, &fault)) << position;
  }
  EXPECT_EQ(next, 12345u) << "no position handed out for a refused entry";
}

}  // namespace
