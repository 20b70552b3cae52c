// SHA-256 by the processor's own SHA instructions (the x86 SHA extensions),
// where it has them: under Wine the system's provider hashes at about
// 140 MB/s on a 32-bit program, these at over a GB/s, and a payload is
// hashed whole twice over (its digest, each file as it is written).
#pragma once

#include <stddef.h>
#include <stdint.h>

struct Sha256State {
  uint32_t H[8];
  uint8_t Block[64];  // bytes of the block not yet hashed
  uint32_t Used;      // of them
  uint64_t Total;     // bytes added
};

// Whether this processor has the instructions (and the SSE levels around
// them). The other calls are only made where it does.
bool ProcessorHasSha256();

void Sha256Start(Sha256State* state);
void Sha256Add(Sha256State* state, const void* bytes, size_t size);
void Sha256Finish(Sha256State* state, uint8_t digest[32]);
