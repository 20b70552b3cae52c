// The installation record: written, read back, refused when damaged, merged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install_record.h"
#include "test_text.h"

namespace {

// Builds installation records in memory and checks their exact bytes, the way back, the refusals
// and the merge. Entry fills one RecordEntry; Write runs the writer in the order it needs,
// BeginRecord, AppendRecordEntry for each entry, then EndRecord; Read pulls entries until the
// reader stops. A record is a version line, one tab-separated line per entry and an end line with
// their count, which is how a lost line is noticed. RecordText tracks the bytes used in the
// caller's buffer. The helpers use EXPECT, so a failure inside them fails the test without
// stopping it.
RecordEntry Entry(RecordKind kind, const std::u16string& path, const std::u16string& name = u"",
                  uint64_t size = 0, uint8_t digestByte = 0) {
  RecordEntry e{};
  e.Kind = kind;
  EXPECT_TRUE(TextCopy(e.Path, path.c_str()));
  EXPECT_TRUE(TextCopy(e.Name, name.c_str()));
  e.Size = size;
  for (uint8_t& b : e.Sha256) b = digestByte;
  return e;
}

// The default of 65536 bytes holds the short records; the long merge test passes its own capacity.
std::string Write(const std::vector<RecordEntry>& entries, size_t capacity = 1 << 16) {
  std::vector<char> bytes(capacity);
  RecordText text;
  EXPECT_TRUE(BeginRecord(&text, bytes.data(), bytes.size()));
  for (const RecordEntry& e : entries) EXPECT_TRUE(AppendRecordEntry(&text, e)) << Utf8(e.Path);
  // Must come last: it writes the count of the entries appended so far, and a record without that
  // line is refused.
  EXPECT_TRUE(EndRecord(&text));
  // The length comes from Used; the text isn't taken to be zero-terminated.
  return std::string(bytes.data(), text.Used);
}

std::vector<RecordEntry> Read(const std::string& record) {
  std::vector<RecordEntry> entries;
  RecordReader reader;
  EXPECT_TRUE(OpenRecord(record.data(), record.size(), &reader));
  RecordEntry e;
  while (NextRecordEntry(&reader, &e)) entries.push_back(e);
  // The loop above stops both at the end line and at a damaged line. Ended tells the two apart,
  // and Line says where it stopped.
  EXPECT_TRUE(reader.Ended) << "line " << reader.Line;
  return entries;
}

// The digest text of an Entry whose digestByte is 0xAA: 32 bytes, two hex digits each.
const std::string kDigest(64, 'a');

// One entry of each kind, two for values. File and shared lines carry size and digest, value lines
// a name, the others the path alone.
TEST(InstallRecord, WritesTheDocumentedLines) {
  std::string record = Write({
      Entry(kRecordFolder, u"C:\\Program Files\\ONDIX_soft"),
      Entry(kRecordFile, u"C:\\Program Files\\ONDIX_soft\\程序.exe", u"", 40960, 0xAA),
      Entry(kRecordShared, u"C:\\windows\\system32\\msvcr90.dll", u"", 0, 0xAA),
      Entry(kRecordRegistered, u"C:\\P\\bin\\QmCore.dll"),
      Entry(kRecordLink, u"C:\\Users\\Public\\Desktop\\Taviro.lnk"),
      Entry(kRecordKey, u"HKLM\\Software\\Classes\\Ondix"),
      Entry(kRecordValue, u"HKLM\\Software\\Classes\\Ondix", u"URL Protocol"),
      Entry(kRecordValue, u"HKCU\\Software\\Ondix", u""),
  });
  // Compared byte for byte, since records are read back by later runs. The escaped bytes are the
  // UTF-8 form of 程序 in the file entry above. A value with an empty name keeps the tab after its
  // path, so the field is present and empty, and the count at the end is 8 for the eight entries.
  EXPECT_EQ(record,
            "taviro-install-record 1\n"
            "folder\tC:\\Program Files\\ONDIX_soft\n"
            "file\tC:\\Program Files\\ONDIX_soft\\\xE7\xA8\x8B\xE5\xBA\x8F.exe\t40960\t" + kDigest + "\n"
            "shared\tC:\\windows\\system32\\msvcr90.dll\t0\t" + kDigest + "\n"
            "registered\tC:\\P\\bin\\QmCore.dll\n"
            "link\tC:\\Users\\Public\\Desktop\\Taviro.lnk\n"
            "key\tHKLM\\Software\\Classes\\Ondix\n"
            "value\tHKLM\\Software\\Classes\\Ondix\tURL Protocol\n"
            "value\tHKCU\\Software\\Ondix\t\n"
            "end\t8\n");
}

TEST(InstallRecord, ReadsBackWhatWasWritten) {
  // The first path holds a character outside the 16-bit range: two UTF-16 units, four UTF-8 bytes.
  // UINT64_MAX is the largest size the number field can carry.
  std::vector<RecordEntry> written = {
      Entry(kRecordFile, u"C:\\a\\\U0001F600.dat", u"", UINT64_MAX, 0x3C),
      Entry(kRecordValue, u"HKLM\\K", u"名字"),
      Entry(kRecordFolder, u"D:\\d"),
  };
  std::vector<RecordEntry> read = Read(Write(written));
  // ASSERT, because the loop below indexes both lists.
  ASSERT_EQ(read.size(), written.size());
  // All fields are compared for all kinds. Read reuses one RecordEntry, and a file with a size and
  // a digest comes before the value and the folder, so a reader that left the old Size, digest or
  // Name in place would fail here.
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].Kind, written[i].Kind) << i;
    EXPECT_EQ(Utf8(read[i].Path), Utf8(written[i].Path)) << i;
    EXPECT_EQ(Utf8(read[i].Name), Utf8(written[i].Name)) << i;
    EXPECT_EQ(read[i].Size, written[i].Size) << i;
    EXPECT_EQ(0, memcmp(read[i].Sha256, written[i].Sha256, kRecordDigestBytes)) << i;
  }
  // CR LF line ends, as an editor may leave them, read the same.
  std::string crlf;
  for (char c : Write(written)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // Only the number of entries is compared; Read itself checks that the end line was reached.
  EXPECT_EQ(Read(crlf).size(), written.size());
}

// Works in place on the caller's buffer. Doubled separators become one and a final one is dropped,
// except where it belongs to a drive's root: "C:\\" becomes "C:\". The two that open a share path
// stay. AppendRecordEntry refuses "C:\a\\b" and "C:\a\", so joined paths have to pass through here
// first.
TEST(InstallRecord, PathsLoseTheSeparatorsConcatenationDoubles) {
  struct Case {
    std::u16string in, out;
  } const cases[] = {
      {u"C:\\P\\\\UnInstall.exe", u"C:\\P\\UnInstall.exe"},
      {u"C:\\P\\bin\\", u"C:\\P\\bin"},
      {u"C:\\", u"C:\\"},
      {u"C:\\\\", u"C:\\"},
      {u"\\\\srv\\share\\\\a", u"\\\\srv\\share\\a"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    TextUnit path[kRecordPathUnits];
    ASSERT_TRUE(TextCopy(path, c.in.c_str()));
    NormalizeRecordPath(path, kRecordPathUnits);
    EXPECT_EQ(Utf8(path), Utf8(c.out.c_str())) << Utf8(c.in.c_str());
  }
}

// Tabs and line breaks are the format's own separators, and a lone surrogate has no valid UTF-8
// form, so neither can be written. The kind decides what a path must look like: "HKLM\a" is
// refused for a folder and "C:\a" for a key.
TEST(InstallRecord, RefusesFieldsItCannotWrite) {
  struct Case {
    RecordKind kind;
    std::u16string path, name;
  } const cases[] = {
      {kRecordFile, u"", u""},                    {kRecordFile, u"relative\\a.dll", u""},
      {kRecordFile, u"C:a.dll", u""},             {kRecordFile, u"C:\\a\\..\\b", u""},
      {kRecordFile, u"C:\\a\\.\\b", u""},         {kRecordFile, u"C:\\a\\\\b", u""},
      {kRecordFile, u"C:\\a/b", u""},             {kRecordFile, u"C:\\a\tb", u""},
      {kRecordFile, u"C:\\a\nb", u""},            {kRecordFile, u"C:\\a:stream", u""},
      {kRecordFolder, u"C:\\a\\", u""},           {kRecordLink, u"\\\\\\x", u""},
      {kRecordFile, u"C:\\\xD800", u""},          {kRecordFile, u"C:\\\xDC00x", u""},
      {kRecordKey, u"HKCR\\Ondix", u""},          {kRecordKey, u"HKLM\\", u""},
      {kRecordKey, u"HKLM\\a\\", u""},            {kRecordKey, u"C:\\a", u""},
      {kRecordValue, u"HKLM\\a", u"x\ty"},        {kRecordFolder, u"HKLM\\a", u""},
      // Nothing beyond the drive's own folders: no root, share, device or
      // stream, no form that names a file twice.
      {kRecordFolder, u"C:\\", u""},                 {kRecordLink, u"\\\\server\\share\\a.lnk", u""},
      {kRecordFile, u"\\\\?\\C:\\a.dll", u""},     {kRecordFile, u"\\\\?\\GLOBALROOT\\x", u""},
      {kRecordFile, u"\\\\.\\C:\\a.dll", u""},     {kRecordFile, u"C:\\a\\NUL", u""},
      {kRecordFile, u"C:\\a\\com1.txt", u""},       {kRecordFile, u"C:\\Con \\b", u""},
      {kRecordFile, u"C:\\a\\LPT9", u""},           {kRecordFolder, u"C:\\a\\conout$", u""},
      {kRecordFile, u"C:\\a\\b.", u""},             {kRecordFile, u"C:\\a \\b", u""},
      {kRecordFile, u"C:\\a\\b::$DATA", u""},       {kRecordFile, u"C:\\a\\*.dll", u""},
      {kRecordFile, u"C:\\a\\b?", u""},             {kRecordFile, u"C:\\a\\<b>", u""},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    std::vector<char> bytes(4096, 'x');
    RecordText text;
    ASSERT_TRUE(BeginRecord(&text, bytes.data(), bytes.size()));
    // Already past the version line, so not zero. A refused entry must leave both this and Count
    // alone, so that the record can go on without it.
    size_t before = text.Used;
    // Entry copies the bad text without judging it; the refusal has to come from
    // AppendRecordEntry.
    EXPECT_FALSE(AppendRecordEntry(&text, Entry(cases[i].kind, cases[i].path, cases[i].name))) << i;
    EXPECT_EQ(text.Used, before) << i;
    EXPECT_EQ(text.Count, 0) << i;
  }
}

// The device check must compare a whole name, not its beginning: "console.txt" only starts like
// CON and "COM10" has a digit too many, while the test above refuses "com1.txt" and "Con ". A
// leading dot and a space inside a name are fine too.
TEST(InstallRecord, NamesLikeDevicesButNotThemAreTaken) {
  for (const char16_t* path : {u"C:\\a\\console.txt", u"C:\\a\\COM10", u"C:\\a\\nul1",
                               u"C:\\a\\.hidden", u"C:\\a\\auxiliary\\b.dll", u"C:\\a b\\c"}) {
    std::vector<char> bytes(4096);
    RecordText text;
    ASSERT_TRUE(BeginRecord(&text, bytes.data(), bytes.size()));
    EXPECT_TRUE(AppendRecordEntry(&text, Entry(kRecordFile, path))) << Utf8(path);
  }
}

TEST(InstallRecord, TheDigestIsStoredAsLowerCaseHex) {
  uint8_t digest[kRecordDigestBytes];
  // The cast wraps at 256: byte 10 is 0xFA and byte 11 is 0x03. So the row has high and low bytes,
  // and the low ones show that a leading zero is kept.
  for (size_t i = 0; i < kRecordDigestBytes; ++i) digest[i] = static_cast<uint8_t>(i * 9 + 0xA0);
  TextUnit text[kRecordDigestTextUnits];
  FormatRecordDigest(digest, text);
  EXPECT_EQ(Utf8(text), "a0a9b2bbc4cdd6dfe8f1fa030c151e273039424b545d666f78818a939ca5aeb7");
  uint8_t back[kRecordDigestBytes] = {};
  EXPECT_TRUE(ParseRecordDigest(text, back));
  EXPECT_EQ(0, memcmp(back, digest, kRecordDigestBytes));
  // The first digit alone is upper case. Without it, 63 valid digits remain, so that text fails on
  // length alone. The last entry of the list has the right length but ends in a digit from outside
  // ASCII.
  std::u16string upper = u"A0a9b2bbc4cdd6dfe8f1fa030c151e273039424b545d666f78818a939ca5aeb7";
  for (const std::u16string& bad : {upper, upper.substr(1), upper + u"0", std::u16string(),
                                    std::u16string(63, u'0') + u"\u0660"}) {
    EXPECT_FALSE(ParseRecordDigest(bad.c_str(), back)) << Utf8(bad.c_str());
  }
}

TEST(InstallRecord, ALineThatDoesNotFitLeavesTheTextAsItWas) {
  std::string whole = Write({Entry(kRecordFolder, u"C:\\abc")});
  for (size_t capacity = 0; capacity < whole.size(); ++capacity) {
    // The extra byte also keeps the vector from being empty at capacity 0, so there is real memory
    // to guard.
    std::vector<char> bytes(capacity + 1, '#');  // one guard byte beyond the capacity
    RecordText text;
    // The chain stops at the first call that fails, so nothing is appended after a refusal.
    bool ok = BeginRecord(&text, bytes.data(), capacity) &&
              AppendRecordEntry(&text, Entry(kRecordFolder, u"C:\\abc")) && EndRecord(&text);
    EXPECT_FALSE(ok) << capacity;
    EXPECT_EQ(bytes[capacity], '#') << capacity;
    // Read even when BeginRecord itself failed, so that call must set Used in any case.
    EXPECT_LE(text.Used, capacity);
  }
}

TEST(InstallRecord, RefusesDamagedRecords) {
  const std::string good = Write({Entry(kRecordFolder, u"C:\\a"),
                                  Entry(kRecordFile, u"C:\\a\\b", u"", 5, 0x11)});
  // Everything up to the end line, so that the rows can attach ends of their own.
  const std::string body = good.substr(0, good.find("end\t"));
  // The file line without its digest, for the rows that damage only that field.
  const std::string file = "file\tC:\\a\\b\t5\t";
  struct Case {
    std::string record;
    // A missing end line is reported at the line where it should have stood: 2 for a lone version
    // line, 4 for body. Numbers have one spelling, so "02" and "05" are refused, and
    // 18446744073709551616 is one more than 64 bits can hold.
    size_t line;  // the first damaged line (0: no version line)
  } const cases[] = {
      {"", 0},
      {"taviro-install-record 2\nend\t0\n", 0},
      {"taviro-install-record 1", 0},
      {"taviro-install-record 1\n", 2},
      {good.substr(0, good.size() - 1), 4},     // the end line cut
      {body, 4},                                // no end line
      {body + "end\t3\n", 4},                   // a line lost
      {body + "end\t02\n", 4},
      {body + "end\t2\nfolder\tC:\\x\n", 4},    // something after the end
      {body + "end\t2\t\n", 4},
      {"taviro-install-record 1\nfolders\tC:\\a\nend\t1\n", 2},
      {"taviro-install-record 1\nfolder\tC:\\a\textra\nend\t1\n", 2},
      {"taviro-install-record 1\nfolder\nend\t1\n", 2},
      {"taviro-install-record 1\nfolder\ta\\b\nend\t1\n", 2},
      {"taviro-install-record 1\n" + file + kDigest.substr(1) + "\nend\t1\n", 2},
      {"taviro-install-record 1\n" + file + std::string(64, 'A') + "\nend\t1\n", 2},
      {"taviro-install-record 1\nfile\tC:\\a\\b\t05\t" + kDigest + "\nend\t1\n", 2},
      {"taviro-install-record 1\nfile\tC:\\a\\b\t-5\t" + kDigest + "\nend\t1\n", 2},
      {"taviro-install-record 1\nfile\tC:\\a\\b\t18446744073709551616\t" + kDigest + "\nend\t1\n", 2},
      {"taviro-install-record 1\nfolder\tC:\\\xC0\xAF\nend\t1\n", 2},   // overlong "/"
      {"taviro-install-record 1\nfolder\tC:\\\xED\xA0\x80\nend\t1\n", 2},  // a surrogate
      {"taviro-install-record 1\nfolder\tC:\\\xE7\xA8\nend\t1\n", 2},   // a cut character
      {"taviro-install-record 1\nfolder\tC:\\\xF4\x90\x80\x80\nend\t1\n", 2},  // beyond U+10FFFF
      {"taviro-install-record 1\nfolder\tC:\\a\x01\nend\t1\n", 2},
      {"taviro-install-record 1\nfolder\tC:\\" + std::string(400, 'a') + "\nend\t1\n", 2},
      {"taviro-install-record 1\nvalue\tHKLM\\a\nend\t1\n", 2},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    // No row expects 99, so a CheckRecord that returns without setting the line is noticed.
    size_t line = 99;
    EXPECT_FALSE(CheckRecord(cases[i].record.data(), cases[i].record.size(), &line)) << i;
    EXPECT_EQ(line, cases[i].line) << i;
  }
  size_t line = 99;
  EXPECT_TRUE(CheckRecord(good.data(), good.size(), &line));
  // 30 is 24 bytes for the version line and 6 for the end line. The literal's terminator is left
  // out, because bytes after the end line count as damage. A record with no entries is valid.
  EXPECT_TRUE(CheckRecord("taviro-install-record 1\nend\t0\n", 30, &line));
}

// Splits at the line feeds and leaves them out. Text after the last one is dropped, so a whole
// record gives exactly its lines.
std::vector<std::string> Lines(const std::string& record) {
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = record.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(record.substr(start, end - start));
  return lines;
}

// The current entries come first, in their own order, followed by the earlier ones they don't
// replace. Paths and value names match in any case of letters. File and shared count as the same
// item for one path, so the shared old.dll replaces the earlier file line. Values are matched by
// name as well, so the one with the empty name stays. Of the six earlier entries three are
// replaced, and 4 + 3 gives "end 7".
TEST(InstallRecord, AMergeKeepsWhatTheEarlierInstallationMade) {
  std::string earlier = Write({
      Entry(kRecordFolder, u"C:\\P"),                         // created by the first
      Entry(kRecordFile, u"C:\\P\\old.dll", u"", 3, 0x01),    // only the first wrote it
      Entry(kRecordFile, u"C:\\P\\Main.exe", u"", 4, 0x02),   // both: the second's stands
      Entry(kRecordKey, u"HKLM\\Software\\Classes\\Ondix"),
      Entry(kRecordValue, u"HKLM\\Software\\Classes\\Ondix", u""),
      Entry(kRecordValue, u"HKLM\\Software\\Classes\\Ondix", u"URL Protocol"),
  });
  std::string current = Write({
      Entry(kRecordFile, u"c:\\p\\MAIN.exe", u"", 9, 0x03),  // the same file, as typed
      Entry(kRecordShared, u"C:\\P\\old.dll", u"", 3, 0x01),
      Entry(kRecordValue, u"HKLM\\Software\\Classes\\Ondix", u"url protocol"),
      Entry(kRecordFile, u"C:\\P\\new.dll", u"", 5, 0x04),
  });
  std::vector<char> bytes(1 << 16);
  RecordText out;
  ASSERT_TRUE(BeginRecord(&out, bytes.data(), bytes.size()));
  // The caller begins the output record and MergeRecords finishes it: the end line is there
  // without a call to EndRecord.
  ASSERT_TRUE(MergeRecords(earlier.data(), earlier.size(), current.data(), current.size(), &out));
  std::vector<std::string> lines = Lines(std::string(bytes.data(), out.Used));
  std::vector<std::string> expected = {
      "taviro-install-record 1",
      "file\tc:\\p\\MAIN.exe\t9\t"
          "0303030303030303030303030303030303030303030303030303030303030303",
      "shared\tC:\\P\\old.dll\t3\t0101010101010101010101010101010101010101010101010101010101010101",
      "value\tHKLM\\Software\\Classes\\Ondix\turl protocol",
      "file\tC:\\P\\new.dll\t5\t0404040404040404040404040404040404040404040404040404040404040404",
      "folder\tC:\\P",
      "key\tHKLM\\Software\\Classes\\Ondix",
      "value\tHKLM\\Software\\Classes\\Ondix\t",
      "end\t7",
  };
  EXPECT_EQ(lines, expected);

  // Merged again with the same installation: nothing doubles.
  std::string merged(bytes.data(), out.Used);
  // Starts again at the front of the same buffer. The earlier merge was copied out of it first,
  // since it is now the input.
  ASSERT_TRUE(BeginRecord(&out, bytes.data(), bytes.size()));
  std::string copy = merged;
  ASSERT_TRUE(MergeRecords(copy.data(), copy.size(), current.data(), current.size(), &out));
  // Equal to the byte: the current entries already lead the merged record, so even the order
  // stays.
  EXPECT_EQ(std::string(bytes.data(), out.Used), merged);

  // A damaged earlier record, or a merge that does not fit, is refused.
  std::string cut = earlier.substr(0, earlier.size() - 2);
  // The cut took the count and the line feed, leaving the last line as "end" and a tab.
  ASSERT_TRUE(BeginRecord(&out, bytes.data(), bytes.size()));
  EXPECT_FALSE(MergeRecords(cut.data(), cut.size(), current.data(), current.size(), &out));
  // One byte less than the finished merge needs, so everything but the very end would fit.
  ASSERT_TRUE(BeginRecord(&out, bytes.data(), merged.size() - 1));
  EXPECT_FALSE(MergeRecords(earlier.data(), earlier.size(), current.data(), current.size(), &out));
}

// The current record's entries are found by their kind and path however
// many there are: also those past the lookup table's room (tens of
// thousands of lines), and in any case of letters.
TEST(InstallRecord, AMergeFindsEveryCurrentEntryOfALongRecord) {
  const size_t kCount = 40000;
  std::vector<RecordEntry> current;
  for (size_t i = 0; i < kCount; ++i) {
    std::u16string path = u"C:\\P\\f";
    // Decimal digits are ASCII, so each char can be widened as it is.
    for (char c : std::to_string(i)) path += static_cast<char16_t>(c);
    current.push_back(Entry(kRecordFolder, path));
  }
  // The lines are at most 19 bytes long, about 760000 in all: too many for Write's default
  // capacity, but within this one.
  std::string now = Write(current, 1 << 20);
  // The first three are in the current record and must not appear twice. f7 is there as a folder
  // only, so the file of that path is a different item.
  std::string earlier = Write({
      Entry(kRecordFolder, u"c:\\p\\F0"),                      // the first
      Entry(kRecordFolder, u"C:\\P\\f39999"),                  // the last, past the table
      Entry(kRecordFolder, u"C:\\P\\f20000"),
      Entry(kRecordFile, u"C:\\P\\f7", u"", 1, 0x01),          // another kind: kept
      Entry(kRecordFolder, u"C:\\P\\gone"),                    // kept
  });
  std::vector<char> bytes(1 << 20);
  RecordText out;
  ASSERT_TRUE(BeginRecord(&out, bytes.data(), bytes.size()));
  ASSERT_TRUE(MergeRecords(earlier.data(), earlier.size(), now.data(), now.size(), &out));
  std::vector<std::string> lines = Lines(std::string(bytes.data(), out.Used));
  // The version line, 40000 current entries, the two that are kept and the end line.
  ASSERT_EQ(lines.size(), kCount + 4);
  // Index 0 is the version line and 1 to kCount are the current entries, so the kept ones start
  // here, in their earlier order.
  EXPECT_EQ(lines[kCount + 1], "file\tC:\\P\\f7\t1\t"
                               "0101010101010101010101010101010101010101010101010101010101010101");
  EXPECT_EQ(lines[kCount + 2], "folder\tC:\\P\\gone");
  EXPECT_EQ(lines[kCount + 3], "end\t" + std::to_string(kCount + 2));
}

}  // namespace
