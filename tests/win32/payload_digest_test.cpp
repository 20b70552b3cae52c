// The payload's digest on the setup program's side (CNG) against what
// taviro-pack recorded with its own library, and against published values.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "payload_digest.h"
#include "payload_resource.h"
#include "win32_test_util.h"

namespace {

using testutil::FromUnixPath;
using testutil::ReadBytes;

std::string Hex(const uint8_t* bytes, size_t size) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

std::string Sha256Hex(const std::vector<uint8_t>& bytes, std::vector<uint32_t>* pieces = nullptr) {
  uint8_t digest[kPayloadDigestBytes + 1];
  digest[kPayloadDigestBytes] = 0xA5;  // guard
  DigestProgress record = [](const void* context, uint32_t done, uint32_t) {
    static_cast<std::vector<uint32_t>*>(const_cast<void*>(context))->push_back(done);
  };
  EXPECT_TRUE(ComputeSha256(bytes.data(), static_cast<uint32_t>(bytes.size()), digest,
                            pieces != nullptr ? record : nullptr, pieces));
  EXPECT_EQ(digest[kPayloadDigestBytes], 0xA5) << "wrote past the digest";
  return Hex(digest, kPayloadDigestBytes);
}

// Containers packed by taviro-pack at build time, with the digest it wrote
// beside each: both sides must agree byte for byte.
TEST(PayloadDigest, AgreesWithTheDigestsTaviroPackRecorded) {
  for (const char* container : {TAVIRO_FIXTURE_PAYLOAD, TAVIRO_DEMO_PAYLOAD}) {
    SCOPED_TRACE(container);
    std::vector<uint8_t> bytes = ReadBytes(FromUnixPath(container));
    std::vector<uint8_t> recorded = ReadBytes(FromUnixPath(std::string(container) + ".sha256"));
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(recorded.size(), kPayloadDigestBytes);
    EXPECT_EQ(Sha256Hex(bytes), Hex(recorded.data(), recorded.size()));
  }
}

// Published values, and one computed with coreutils' sha256sum over a text
// that spans three pieces and ends inside the third.
TEST(PayloadDigest, MatchesKnownValuesAcrossPieces) {
  // By the processor's instructions where it has them, and by CNG.
  const bool byProcessor = gSha256ByProcessor;
  for (bool processor : {byProcessor, false}) {
    SCOPED_TRACE(processor ? "by the processor" : "by CNG");
    gSha256ByProcessor = processor;
    EXPECT_EQ(Sha256Hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex({'a', 'b', 'c'}),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::vector<uint8_t> long_(3000001);
    for (size_t i = 0; i < long_.size(); ++i) long_[i] = static_cast<uint8_t>(i * 7 % 251);
    std::vector<uint32_t> pieces;
    EXPECT_EQ(Sha256Hex(long_, &pieces),
              "7f63a760999c34dc629876f040c8a4c73e01b231b04862eceb46e182de943095");
    EXPECT_EQ(pieces, (std::vector<uint32_t>{1u << 20, 2u << 20, 3000001}));

    // Two at once: the second gets a hash object of its own, and neither
    // disturbs the other; the shared one is whole again afterwards.
    Sha256Run outer, inner;
    uint8_t a[kPayloadDigestBytes], b[kPayloadDigestBytes];
    ASSERT_TRUE(BeginSha256(&outer));
    ASSERT_TRUE(BeginSha256(&inner));
    EXPECT_TRUE(AddSha256(&outer, "a", 1));
    EXPECT_TRUE(AddSha256(&inner, "ab", 2));
    EXPECT_TRUE(AddSha256(&outer, "bc", 2));
    EXPECT_TRUE(AddSha256(&inner, "c", 1));
    ASSERT_TRUE(EndSha256(&inner, b));
    ASSERT_TRUE(EndSha256(&outer, a));
    EXPECT_EQ(Hex(a, sizeof a), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Hex(b, sizeof b), Hex(a, sizeof a));
    EXPECT_EQ(Sha256Hex({'a', 'b', 'c'}),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  }
  gSha256ByProcessor = byProcessor;
}

// This program carries the fixture and its digest as the setup program
// does; the recorded digest is read from the module and checks out.
TEST(PayloadDigest, RecordedDigestOfTheModuleMatchesItsPayload) {
  uint8_t recorded[kPayloadDigestBytes];
  ASSERT_TRUE(ReadRecordedPayloadDigest(recorded));
  std::vector<uint8_t> file =
      ReadBytes(FromUnixPath(std::string(TAVIRO_FIXTURE_PAYLOAD) + ".sha256"));
  EXPECT_EQ(Hex(recorded, sizeof recorded), Hex(file.data(), file.size()));
  PayloadContainer c;
  ASSERT_TRUE(OpenPayloadContainer(&c));
  EXPECT_TRUE(PayloadMatchesDigest(c, recorded, nullptr, nullptr));
  ClosePayloadContainer(&c);
}

// One flipped bit at every byte of the container, each bit in turn, is
// refused; the untouched copy passes.
TEST(PayloadDigest, EveryFlippedBitIsRefused) {
  std::vector<uint8_t> bytes = ReadBytes(FromUnixPath(TAVIRO_FIXTURE_PAYLOAD));
  std::vector<uint8_t> recorded =
      ReadBytes(FromUnixPath(std::string(TAVIRO_FIXTURE_PAYLOAD) + ".sha256"));
  ASSERT_EQ(recorded.size(), kPayloadDigestBytes);
  PayloadContainer c;
  ASSERT_TRUE(MakePayloadContainer(bytes.data(), static_cast<uint32_t>(bytes.size()), &c, nullptr));
  EXPECT_TRUE(PayloadMatchesDigest(c, recorded.data(), nullptr, nullptr));
  for (size_t at = 0; at < bytes.size(); ++at) {
    const uint8_t bit = static_cast<uint8_t>(1u << (at % 8));
    bytes[at] ^= bit;
    EXPECT_FALSE(PayloadMatchesDigest(c, recorded.data(), nullptr, nullptr)) << "byte " << at;
    bytes[at] ^= bit;
  }
}

// Every byte of the recorded digest counts: one flipped bit at its first,
// a middle and its last byte is refused.
TEST(PayloadDigest, EveryByteOfTheRecordedDigestCounts) {
  std::vector<uint8_t> bytes = ReadBytes(FromUnixPath(TAVIRO_FIXTURE_PAYLOAD));
  std::vector<uint8_t> recorded =
      ReadBytes(FromUnixPath(std::string(TAVIRO_FIXTURE_PAYLOAD) + ".sha256"));
  ASSERT_EQ(recorded.size(), kPayloadDigestBytes);
  PayloadContainer c;
  ASSERT_TRUE(MakePayloadContainer(bytes.data(), static_cast<uint32_t>(bytes.size()), &c, nullptr));
  for (size_t at : {0u, 15u, 31u}) {
    for (uint8_t bit : {0x01, 0x80}) {
      recorded[at] ^= bit;
      EXPECT_FALSE(PayloadMatchesDigest(c, recorded.data(), nullptr, nullptr))
          << "byte " << at << " bit " << int(bit);
      recorded[at] ^= bit;
    }
  }
  EXPECT_TRUE(PayloadMatchesDigest(c, recorded.data(), nullptr, nullptr));
}

// The digest library comes by its full path from the system folder, also
// in a program that does not restrict the search for libraries: this test
// program, copied beside a planted bcrypt.dll, still computes the digest.
TEST(DigestLibrary, ComesFromTheSystemFolderNotFromBesideTheProgram) {
  const std::wstring plant = testutil::Scratch(L"digest-plant");
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  ASSERT_TRUE(n > 0 && n < MAX_PATH);
  const std::wstring copy = plant + L"\\digest_check.exe";
  ASSERT_TRUE(CopyFileW(self, copy.c_str(), FALSE));
  ASSERT_TRUE(testutil::Plant(plant, L"bcrypt.dll"));

  testutil::PreferPlantedLibraries overrides(L"digest_check.exe", {L"bcrypt"});
  testutil::Started check(copy, L"--gtest_filter=PayloadDigest.MatchesKnownValuesAcrossPieces", plant);
  ASSERT_TRUE(check.ok);
  EXPECT_TRUE(check.Wait(60000));
  DWORD code = check.ExitCode();
  check.End();
  EXPECT_FALSE(testutil::Exists(plant + L"\\bcrypt.dll.loaded")) << "the planted library was loaded";
  EXPECT_EQ(code, 0u) << "the digest was not computed";
  testutil::RemoveTree(plant);
}

}  // namespace
