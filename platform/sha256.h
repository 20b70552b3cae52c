// SHA-256 by the system's CNG provider: of bytes in memory, or of a file.
#pragma once

#include <stdint.h>

constexpr uint32_t kSha256Bytes = 32;

// Hashed in pieces of this size, each followed by the caller's progress.
constexpr uint32_t kDigestPieceBytes = 1u << 20;

// Called after each piece with the bytes hashed so far and the total.
typedef void (*DigestProgress)(const void* context, uint32_t done, uint32_t total);

// SHA-256 of `size` bytes by the system's CNG provider. False when the
// provider cannot be had or fails; `digest` is then not to be used.
bool ComputeSha256(const uint8_t* bytes, uint32_t size, uint8_t digest[kSha256Bytes],
                   DigestProgress progress, const void* context);

// SHA-256 of the file at `path`, read through a mapping of it, and its
// size. False when it cannot be opened or read, or is 4 GiB or larger.
bool ComputeFileSha256(const wchar_t* path, uint8_t digest[kSha256Bytes], uint64_t* size);
