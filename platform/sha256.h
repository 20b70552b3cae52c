// SHA-256 by the system's CNG provider: of bytes in memory, or of a file.
#pragma once

#include <stdint.h>

#include "sha256_instructions.h"

constexpr uint32_t kSha256Bytes = 32;

// Hashed in pieces of this size, each followed by the caller's progress.
constexpr uint32_t kDigestPieceBytes = 1u << 20;

// Called after each piece with the bytes hashed so far and the total.
typedef void (*DigestProgress)(const void* context, uint32_t done, uint32_t total);

// One SHA-256 being computed, piece by piece: by the processor's SHA
// instructions where it has them (sha256_instructions.h), else by the
// system's CNG provider. The provider and its hash object are opened where
// the first digest is wanted and kept for the process: under Wine each load
// of the library loads its TLS library and a handful of others, which costs
// more than hashing a small file. One run at a time uses the process's hash
// object; a run begun while another is open gets an object of its own.
constexpr unsigned long kHashObjectBytes = 1024;  // SHA-256 needs a few hundred
struct Sha256Run {
  bool ByProcessor;
  Sha256State Processor;
  void* Hash;  // BCRYPT_HASH_HANDLE; null: the run failed or never began
  bool Shared;
  alignas(8) unsigned char Own[kHashObjectBytes];
};

// Whether runs use the processor's instructions (where it has them); tests
// turn it off to hold CNG to the same values.
extern bool gSha256ByProcessor;

// False when the provider cannot be had; the run then fails every call.
bool BeginSha256(Sha256Run* run);
bool AddSha256(Sha256Run* run, const void* bytes, uint32_t size);
// Ends the run (also a failed one); true with `digest` when all went well.
bool EndSha256(Sha256Run* run, uint8_t digest[kSha256Bytes]);

// SHA-256 of `size` bytes by the system's CNG provider. False when the
// provider cannot be had or fails; `digest` is then not to be used.
bool ComputeSha256(const uint8_t* bytes, uint32_t size, uint8_t digest[kSha256Bytes],
                   DigestProgress progress, const void* context);

// SHA-256 of the file at `path`, read through a mapping of it, and its
// size. False when it cannot be opened or read, or is 4 GiB or larger.
bool ComputeFileSha256(const wchar_t* path, uint8_t digest[kSha256Bytes], uint64_t* size);

// The same for a file open for reading (`file`, a HANDLE): what is hashed
// is the file that handle holds, whatever its name leads to meanwhile.
bool ComputeOpenFileSha256(void* file, uint8_t digest[kSha256Bytes], uint64_t* size);
