// The payload as it is embedded in the setup program: the container stored
// as it is, or packed (an LZMA stream that decodes to it; the layout is
// drawn in core/payload_stream.h).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "payload_stream.h"

// The host's own allocator, for the dictionary of a packed payload.
extern const PayloadMemory kHeap;

// The largest payload, as embedded, that a setup program can carry and
// still start and work on a 32-bit system. Measured under Wine 8: a program
// whose image is larger than about 1,994 MiB does not start at all, and
// above about 1,881 MiB it cannot then have a 64 MiB dictionary and its
// libraries; large-address-aware changes neither. Kept below both, with
// room for the program itself.
constexpr uint64_t kMaxEmbeddedBytes = 1792ull << 20;

// Empty when a payload of `embedded` bytes as written (a container of
// `container` bytes, `stored` or packed) is within kMaxEmbeddedBytes; else
// why it is refused, with the sizes.
std::string TooLargeToStart(uint64_t embedded, uint64_t container, bool stored);

// The packed form of `container`: one solid LZMA stream (level 9), with a
// dictionary as large as the container, up to 64 MiB. False, with `error`
// set, when the encoder fails. `maxDictionary` is there for tests of a
// container larger than its dictionary.
bool PackContainer(const std::vector<uint8_t>& container, std::vector<uint8_t>* packed,
                   std::string* error, uint32_t maxDictionary = kMaxDictionaryBytes);

// The container inside a payload as embedded: decoded by the setup
// program's own stream reader when packed, else the bytes themselves.
// False, with `fault` set, for a packed payload that does not decode whole.
bool UnpackPayload(const std::vector<uint8_t>& embedded, std::vector<uint8_t>* container,
                   PayloadFault* fault);
