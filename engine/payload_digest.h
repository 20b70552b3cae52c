// The payload's SHA-256, recorded at pack time as resource DAT/115 and
// compared with the container before anything is installed: a flipped bit
// in a file's data passes the structural check, but not this one.
#pragma once

#include <stdint.h>

#include "payload_format.h"
#include "resource_ids.h"

constexpr int kPayloadDigestResourceId = IDR_PAYLOAD_DIGEST;
constexpr uint32_t kPayloadDigestBytes = 32;

// Hashed in pieces of this size, each followed by the caller's progress.
constexpr uint32_t kDigestPieceBytes = 1u << 20;

// Called after each piece with the bytes hashed so far and the total.
typedef void (*DigestProgress)(const void* context, uint32_t done, uint32_t total);

// SHA-256 of `size` bytes by the system's CNG provider. False when the
// provider cannot be had or fails; `digest` is then not to be used.
bool ComputeSha256(const uint8_t* bytes, uint32_t size, uint8_t digest[kPayloadDigestBytes],
                   DigestProgress progress, const void* context);

// The digest the program's own module carries. False when the resource is
// missing or does not hold exactly 32 bytes.
bool ReadRecordedPayloadDigest(uint8_t digest[kPayloadDigestBytes]);

// True when the container's SHA-256 equals `recorded`.
bool PayloadMatchesDigest(const PayloadContainer& container,
                          const uint8_t recorded[kPayloadDigestBytes], DigestProgress progress,
                          const void* context);

// SHA-256 of the file at `path`, read through a mapping of it, and its
// size. False when it cannot be opened or read, or is 4 GiB or larger.
bool ComputeFileSha256(const wchar_t* path, uint8_t digest[kPayloadDigestBytes], uint64_t* size);
