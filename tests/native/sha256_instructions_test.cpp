// SHA-256 by the processor's SHA instructions against OpenSSL's, over every
// length around the block and padding edges and over pieces of any size.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "digest.h"
#include "sha256_instructions.h"

namespace {

// Hashes in pieces, the last one cut to what remains: 200 bytes by 64 go in as 64, 64, 64 and 8.
// Empty input goes straight from start to finish. A piece of 0 would loop forever on non-empty
// input.
Digest ByInstructions(const std::vector<uint8_t>& bytes, size_t piece) {
  Sha256State state;
  Sha256Start(&state);
  for (size_t at = 0; at < bytes.size(); at += piece)
    Sha256Add(&state, bytes.data() + at, std::min(piece, bytes.size() - at));
  Digest d;
  Sha256Finish(&state, d.data());
  return d;
}

TEST(Sha256Instructions, AgreeWithOpenSsl) {
  if (!ProcessorHasSha256()) GTEST_SKIP() << "this processor has no SHA instructions";
  std::mt19937 random(7);
  std::vector<uint8_t> bytes(200000);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  // Crosses the padding edge, where 55 bytes still pad within one block and 56 need a second.
  for (size_t n = 0; n <= 200; ++n) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + n);
    for (size_t piece : {size_t{1}, size_t{7}, size_t{64}, size_t{1000}})
      EXPECT_EQ(DigestHex(ByInstructions(part, piece)), DigestHex(Sha256(part)))
          << n << " bytes in pieces of " << piece;
  }
  // 1 << 20 exceeds the 200000 bytes, so all go in one call; 4095 and 65 sit one off a multiple of
  // 64.
  for (size_t piece : {size_t{1} << 20, size_t{4095}, size_t{65}})
    EXPECT_EQ(DigestHex(ByInstructions(bytes, piece)), DigestHex(Sha256(bytes))) << piece;
  EXPECT_EQ(DigestHex(ByInstructions({'a', 'b', 'c'}, 3)),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
