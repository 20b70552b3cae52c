// SHA-256 (FIPS 180-4) with the SHA extensions: four rounds per pair of
// SHA256RNDS2, the message schedule by SHA256MSG1 and SHA256MSG2. The
// state lives in two registers as the instructions want it: ABEF and CDGH.
#include "sha256_instructions.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
// Computes SHA-256 incrementally: Sha256Start sets the initial state, Sha256Add may follow any
// number of times, and Sha256Finish pads and writes the digest. Blocks does the hashing and takes
// only whole blocks, so Sha256Add carries a partial block over in the state. Check
// ProcessorHasSha256 first, because Blocks runs the instructions without testing for them and does
// nothing on other architectures.
#define TAVIRO_SHA_X86 1
#endif

namespace {

const uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

#ifdef TAVIRO_SHA_X86
// The alignment is required: the rounds read this table with _mm_load_si128, which faults on an
// address that is not a multiple of 16.
alignas(16) const uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// `blocks` blocks of 64 bytes into `h`. The argument pointer is realigned:
// a 32-bit Windows thread's stack is aligned to 4 bytes only.
__attribute__((target("sha,sse4.1,ssse3"), force_align_arg_pointer)) void Blocks(
    uint32_t h[8], const uint8_t* data, size_t blocks) {
  // Reverses the bytes within each 32-bit word, since SHA-256 reads its message words high byte
  // first.
  const __m128i kBigEndian = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4));
  // From the lowest lane up, the loads hold a b c d and e f g h. The shuffles give b a d c and h g
  // f e, and the merges then take f e b a and h g d c, the order the round instruction expects.
  __m128i badc = _mm_shuffle_epi32(dcba, 0xB1);
  __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(badc, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, badc, 0xF0);
  for (; blocks > 0; --blocks, data += 64) {
    const __m128i abefBefore = abef, cdghBefore = cdgh;
    __m128i w[4];
    for (int i = 0; i < 16; ++i) {
      // A ring of the last 16 message words. From i = 4 on, this slot holds the oldest four,
      // W[t-16] to W[t-13], which are read before the new four replace them.
      __m128i& quad = w[i & 3];
      if (i < 4) {
        quad = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)),
                                kBigEndian);
      } else {
        // W[t-16] + s0(W[t-15]) + W[t-7], then + s1(W[t-2]).
        __m128i x = _mm_sha256msg1_epu32(w[i & 3], w[(i + 1) & 3]);
        x = _mm_add_epi32(x, _mm_alignr_epi8(w[(i + 3) & 3], w[(i + 2) & 3], 4));
        quad = _mm_sha256msg2_epu32(x, w[(i + 3) & 3]);
      }
      __m128i message =
          _mm_add_epi32(quad, _mm_load_si128(reinterpret_cast<const __m128i*>(kRound + 4 * i)));
      // Each instruction does two rounds and returns the new ABEF, while the old ABEF becomes
      // CDGH. The variables therefore swap roles after the first call and are back in place after
      // the second. The shuffle brings the upper two message words into the low half, where the
      // instruction reads them.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(message, 0x0E));
    }
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);
  }
  // Undoes the lane order from the start, so that h again holds a to h in sequence.
  __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 4), _mm_alignr_epi8(dchg, feba, 8));
}
#else
void Blocks(uint32_t*, const uint8_t*, size_t) {}
#endif

}  // namespace

bool ProcessorHasSha256() {
#ifdef TAVIRO_SHA_X86
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool sse = (c & bit_SSSE3) != 0 && (c & bit_SSE4_1) != 0;
  if (!sse || !__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return (b & bit_SHA) != 0;
#else
  return false;
#endif
}

void Sha256Start(Sha256State* state) {
  for (int i = 0; i < 8; ++i) state->H[i] = kInitial[i];
  state->Used = 0;
  state->Total = 0;
}

void Sha256Add(Sha256State* state, const void* bytes, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  state->Total += size;
  // Between calls Used stays below 64. With 60 bytes held and 70 added, 4 complete the block, 64
  // are hashed straight from the caller's buffer and 2 are kept.
  if (state->Used != 0) {
    while (size > 0 && state->Used < 64) state->Block[state->Used++] = *p++, --size;
    if (state->Used < 64) return;
    Blocks(state->H, state->Block, 1);
    state->Used = 0;
  }
  Blocks(state->H, p, size / 64);
  p += size - size % 64;
  for (size_t i = 0; i < size % 64; ++i) state->Block[state->Used++] = p[i];
}

void Sha256Finish(Sha256State* state, uint8_t digest[32]) {
  // Taken before the padding goes through Sha256Add, which adds to Total as well.
  const uint64_t bits = state->Total * 8;
  uint8_t tail[72] = {0x80};
  // Padding fills up to 8 bytes short of a block's end, where the length goes. With 10 bytes held
  // it is 46; with 60 the length no longer fits, so it is 60 and runs into a second block. The
  // largest case, 56 held, needs 64 + 8 bytes, the whole of tail.
  const size_t pad = (state->Used < 56 ? 56 : 120) - state->Used;
  for (int i = 0; i < 8; ++i) tail[pad + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  Sha256Add(state, tail, pad + 8);
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 4; ++k) digest[4 * i + k] = static_cast<uint8_t>(state->H[i] >> (24 - 8 * k));
}
