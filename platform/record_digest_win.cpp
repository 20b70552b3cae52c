// The record's digest in the registry.
#include <windows.h>

#include "install_record.h"
#include "sha256.h"
#include "record_digest.h"

namespace {

// A size above 32 bits is refused before the cast, which would otherwise shorten it and hash only
// part of the record.
bool Digest(const char* bytes, size_t size, uint8_t (&digest)[kRecordDigestBytes]) {
  return size <= UINT32_MAX &&
         ComputeSha256(reinterpret_cast<const uint8_t*>(bytes), static_cast<uint32_t>(size), digest,
                       nullptr, nullptr);
}

}  // namespace

uint32_t StoreRecordDigest(const TextUnit* keyPath, const char* bytes, size_t size) {
  uint8_t digest[kRecordDigestBytes];
  // Computed before the key is opened, so a failure here leaves the registry untouched.
  if (!Digest(bytes, size, digest)) return ERROR_INVALID_DATA;
  TextUnit text[kRecordDigestTextUnits];
  FormatRecordDigest(digest, text);
  HKEY key;
  LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_SET_VALUE, &key);
  if (status != ERROR_SUCCESS) return static_cast<uint32_t>(status);
  status = RegSetValueExW(key, kRecordDigestValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          sizeof text);
  RegCloseKey(key);
  return static_cast<uint32_t>(status);
}

bool RecordMatchesStoredDigest(const TextUnit* keyPath, const char* bytes, size_t size) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  TextUnit text[kRecordDigestTextUnits + 1] = {};
  // `units` counts bytes and holds back the array's last unit: that stays zero, so the text ends
  // even if the stored value has no terminator. A longer value fails with ERROR_MORE_DATA.
  DWORD type = 0, units = sizeof text - sizeof(TextUnit);
  LSTATUS status =
      RegQueryValueExW(key, kRecordDigestValue, nullptr, &type, reinterpret_cast<BYTE*>(text), &units);
  RegCloseKey(key);
  uint8_t stored[kRecordDigestBytes], actual[kRecordDigestBytes];
  if (status != ERROR_SUCCESS || type != REG_SZ || !ParseRecordDigest(text, stored) ||
      !Digest(bytes, size, actual))
    return false;
  // XOR leaves the bits that differ and OR keeps them: 0x5A against 0x5B gives 1, which no later
  // byte clears.
  uint8_t differs = 0;
  for (size_t i = 0; i < kRecordDigestBytes; ++i) differs |= stored[i] ^ actual[i];
  return differs == 0;
}
