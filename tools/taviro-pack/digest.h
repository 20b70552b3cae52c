// The payload's SHA-256, as the setup program records and checks it: 32
// bytes in resource DAT/115 of a setup program, or in FILE.sha256 beside
// a container file.
#pragma once

#include <stdint.h>

#include <array>
#include <string>
#include <vector>

#include "embedded_payload.h"

using Digest = std::array<uint8_t, kPayloadDigestBytes>;

// The suffix of the file that holds a container file's digest.
constexpr const char kDigestSuffix[] = ".sha256";

Digest Sha256(const std::vector<uint8_t>& bytes);

// 64 lower-case hex digits.
std::string DigestHex(const Digest& digest);
