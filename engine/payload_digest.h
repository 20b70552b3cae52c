// The payload's SHA-256, recorded at pack time as resource DAT/115 and
// compared with the container before anything is installed: a flipped bit
// in a file's data passes the structural check, but not this one.
#pragma once

#include <stdint.h>

#include "embedded_payload.h"
#include "payload_format.h"
#include "sha256.h"

static_assert(kPayloadDigestBytes == kSha256Bytes, "the recorded digest is a SHA-256");

// The digest the program's own module carries. False when the resource is
// missing or does not hold exactly 32 bytes.
bool ReadRecordedPayloadDigest(uint8_t digest[kPayloadDigestBytes]);

// True when the container's SHA-256 equals `recorded`.
bool PayloadMatchesDigest(const PayloadContainer& container,
                          const uint8_t recorded[kPayloadDigestBytes], DigestProgress progress,
                          const void* context);
