// The payload found, loaded and walked by the real resource functions, in a
// test program that carries one the way the setup program does (packed).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "own_file_window.h"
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

  // Packed, as taviro-pack makes it by default: checked whole, then walked
  // entry by entry as the worker walks it.
  ASSERT_TRUE(IsPackedPayload(c.Bytes, c.Size));
  PayloadSummary summary;
  ASSERT_TRUE(CheckEmbeddedPayload(c.Bytes, c.Size, &kPayloadPages, &summary, nullptr));
  ASSERT_EQ(summary.EntryCount, 3);
  struct Expected {
    const wchar_t* name;
    uint32_t size;
    int32_t location;
    bool reg, hidden;
  } const expected[] = {{L"first.txt", 11, 1, false, false},
                        {L"空文件.bin", 0, 2, true, false},
                        {L"random.bin", 3000, 0, false, true}};
  PayloadWalk walk;
  ASSERT_TRUE(BeginPayloadWalk(c.Bytes, c.Size, &kPayloadPages, &walk, nullptr));
  ASSERT_EQ(walk.EntryCount, 3);
  PayloadEntry e;
  for (const Expected& x : expected) {
    ASSERT_TRUE(NextPayloadEntry(&walk, &e, nullptr));
    EXPECT_STREQ(e.FileName, x.name);
    EXPECT_EQ(e.DataSize, x.size);
    EXPECT_EQ(e.Location, x.location);
    EXPECT_EQ(IsFlagSet(e.RegisterFlag), x.reg);
    EXPECT_EQ(IsFlagSet(e.HiddenFlag), x.hidden);
    uint32_t total = 0, got;
    const uint8_t* piece;
    while (ReadEntryData(&walk, &piece, &got)) total += got;
    EXPECT_EQ(total, x.size);
  }
  EXPECT_TRUE(SeekPayloadStream(&walk.Stream, walk.Stream.Size));
  EXPECT_TRUE(PayloadStreamEnded(&walk.Stream));
  EXPECT_STREQ(e.SubFolder, L"");
  EndPayloadWalk(&walk);

  ClosePayloadContainer(&c);
  EXPECT_EQ(c.Bytes, nullptr);
  EXPECT_EQ(c.Size, 0u);
}

// The payload read from the program's file a window at a time holds the
// bytes the image holds, and walks as it does in place.
TEST(PayloadResource, ReadsThroughAWindowOnTheProgramsFile) {
  PayloadContainer c;
  ASSERT_TRUE(OpenPayloadContainer(&c));
  OwnFileWindow window;
  ASSERT_TRUE(OpenOwnFileWindow(c.Bytes, c.Size, &window));
  std::vector<uint8_t> read;
  for (uint32_t at = 0; at < c.Size;) {
    uint32_t got = 0;
    const uint8_t* piece = window.Source.Read(&window, at, 777, &got);
    ASSERT_NE(piece, nullptr);
    ASSERT_TRUE(got > 0 && got <= 777);
    read.insert(read.end(), piece, piece + got);
    at += got;
  }
  EXPECT_TRUE(read == std::vector<uint8_t>(c.Bytes, c.Bytes + c.Size));
  uint32_t got = 1;
  EXPECT_EQ(window.Source.Read(&window, c.Size, 1, &got), nullptr);
  PayloadSummary summary;
  EXPECT_TRUE(CheckEmbeddedPayload(c.Bytes, c.Size, &kPayloadPages, &summary, nullptr,
                                   &window.Source));
  EXPECT_EQ(summary.EntryCount, 3);
  CloseOwnFileWindow(&window);
  // Bytes that are not the module's own are not read so.
  std::vector<uint8_t> elsewhere(c.Bytes, c.Bytes + c.Size);
  EXPECT_FALSE(OpenOwnFileWindow(elsewhere.data(), c.Size, &window));
  ClosePayloadContainer(&c);
}

}  // namespace
