// The digest resource, and the payload held against it.
#include "own_resource.h"
#include "payload_digest.h"

bool ReadRecordedPayloadDigest(uint8_t digest[kPayloadDigestBytes]) {
  uint32_t size;
  const uint8_t* bytes = LockOwnResource(L"DAT", kPayloadDigestResourceId, &size);
  if (bytes == nullptr || size != kPayloadDigestBytes) return false;
  for (uint32_t i = 0; i < kPayloadDigestBytes; ++i) digest[i] = bytes[i];
  return true;
}

bool PayloadMatchesDigest(const PayloadContainer& container,
                          const uint8_t recorded[kPayloadDigestBytes], DigestProgress progress,
                          const void* context) {
  uint8_t actual[kPayloadDigestBytes];
  if (!ComputeSha256(container.Bytes, container.Size, actual, progress, context)) return false;
  for (uint32_t i = 0; i < kPayloadDigestBytes; ++i)
    if (actual[i] != recorded[i]) return false;
  return true;
}
