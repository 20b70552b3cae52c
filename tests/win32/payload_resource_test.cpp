// The payload found, loaded and walked by the real resource functions, in a
// test program that carries one the way the setup program does.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "payload_resource.h"
#include "win32_test_util.h"

namespace {

TEST(PayloadResource, OpensInPlaceAndWalksEveryEntry) {
  PayloadContainer c;
  ASSERT_TRUE(OpenPayloadContainer(&c));
  std::vector<uint8_t> packed = testutil::ReadBytes(testutil::FromUnixPath(TAVIRO_FIXTURE_PAYLOAD));
  ASSERT_FALSE(packed.empty());
  ASSERT_EQ(c.Size, packed.size());
  EXPECT_EQ(std::vector<uint8_t>(c.Bytes, c.Bytes + c.Size), packed);

  // The bytes are the module's own memory, not a copy.
  auto base = reinterpret_cast<const uint8_t*>(GetModuleHandleW(nullptr));
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  EXPECT_GE(c.Bytes, base);
  EXPECT_LE(c.Bytes + c.Size, base + nt->OptionalHeader.SizeOfImage);

  ASSERT_TRUE(CheckPayloadContainer(c, nullptr));
  ASSERT_EQ(c.EntryCount, 3);
  struct Expected {
    const wchar_t* name;
    uint32_t size;
    int32_t location;
    bool reg, hidden;
  } const expected[] = {{L"first.txt", 11, 1, false, false},
                        {L"空文件.bin", 0, 2, true, false},
                        {L"random.bin", 3000, 0, false, true}};
  PayloadEntry e;
  uint32_t position = kContainerCountSize;
  for (const Expected& x : expected) {
    ASSERT_TRUE(ReadPayloadEntry(c, position, &e, &position, nullptr));
    EXPECT_STREQ(e.FileName, x.name);
    EXPECT_EQ(e.DataSize, x.size);
    EXPECT_EQ(e.Location, x.location);
    EXPECT_EQ(IsFlagSet(e.RegisterFlag), x.reg);
    EXPECT_EQ(IsFlagSet(e.HiddenFlag), x.hidden);
    EXPECT_EQ(e.Data, c.Bytes + position - x.size);
  }
  EXPECT_EQ(position, c.Size);
  EXPECT_STREQ(e.SubFolder, L"");

  ClosePayloadContainer(&c);
  EXPECT_EQ(c.Bytes, nullptr);
  EXPECT_EQ(c.Size, 0u);
  EXPECT_EQ(c.EntryCount, 0);
}

}  // namespace
