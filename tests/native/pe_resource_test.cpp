// Reading the payload resource out of a real 32-bit PE file (a fixture made
// by fixtures/make-pe-fixture.sh), and refusing damaged copies of it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "pe_resource.h"

namespace {

std::vector<uint8_t> Read(const std::string& name) {
  std::ifstream in(std::string(TAVIRO_FIXTURES) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

TEST(PeResource, FindsThePayloadAsTheLoaderWould) {
  std::vector<uint8_t> exe = Read("small-setup.exe");
  std::vector<uint8_t> dat = Read("small-setup.dat");
  ASSERT_TRUE(LooksLikePeFile(exe));
  ASSERT_FALSE(LooksLikePeFile(dat));
  PeResourceSpan span;
  std::string error;
  ASSERT_TRUE(FindPeResource(exe, u"DAT", 114, 2052, &span, &error)) << error;
  EXPECT_EQ(span.Language, 2052);
  ASSERT_EQ(span.Size, dat.size());
  EXPECT_TRUE(std::equal(dat.begin(), dat.end(), exe.begin() + span.Offset));
  EXPECT_TRUE(FindPeResource(exe, u"dat", 114, 1033, &span, &error)) << "any language, any case";

  EXPECT_FALSE(FindPeResource(exe, u"RTF", 114, 2052, &span, &error));
  EXPECT_NE(error.find("type not found"), std::string::npos);
  EXPECT_FALSE(FindPeResource(exe, u"DAT", 113, 2052, &span, &error));
  EXPECT_NE(error.find("id not found"), std::string::npos);
}

TEST(PeResource, DamagedFilesAreRefusedWithoutReadingOutside) {
  std::vector<uint8_t> exe = Read("small-setup.exe");
  ASSERT_FALSE(exe.empty());
  PeResourceSpan span;
  std::string error;
  ASSERT_TRUE(FindPeResource(exe, u"DAT", 114, 2052, &span, &error));
  const size_t resourceEnd = span.Offset + span.Size;
  // Cut anywhere before the payload's last byte: refused (ASan checks reads).
  for (size_t size = 0; size < resourceEnd; size += (size < 1024 ? 1 : 7)) {
    std::vector<uint8_t> cut(exe.begin(), exe.begin() + size);
    cut.shrink_to_fit();
    EXPECT_FALSE(FindPeResource(cut, u"DAT", 114, 2052, &span, &error)) << size;
  }
  // Flipped bytes anywhere in the headers: never a read outside the file.
  for (size_t at = 0; at < 1024; ++at) {
    std::vector<uint8_t> bad = exe;
    bad[at] ^= 0xFF;
    if (FindPeResource(bad, u"DAT", 114, 2052, &span, &error)) {
      EXPECT_LE(span.Offset + span.Size, bad.size()) << at;
    }
  }
}

}  // namespace
