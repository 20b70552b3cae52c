// SHA-256 of the payload by CNG (bcrypt.dll), and the digest resource.
#include <windows.h>
#include <bcrypt.h>

#include "payload_digest.h"
#include "payload_resource.h"

namespace {

// The provider's hash object lives in this buffer; SHA-256's needs a few
// hundred bytes on every system we know of. A larger need is refused.
constexpr ULONG kHashObjectBytes = 1024;

}  // namespace

bool ComputeSha256(const uint8_t* bytes, uint32_t size, uint8_t digest[kPayloadDigestBytes],
                   DigestProgress progress, const void* context) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
    return false;
  bool ok = false;
  BCRYPT_HASH_HANDLE hash = nullptr;
  alignas(8) UCHAR object[kHashObjectBytes];
  DWORD objectBytes = 0, hashBytes = 0;
  ULONG got = 0;
  if (BCRYPT_SUCCESS(BCryptGetProperty(algorithm, BCRYPT_OBJECT_LENGTH,
                                       reinterpret_cast<PUCHAR>(&objectBytes), sizeof objectBytes,
                                       &got, 0)) &&
      BCRYPT_SUCCESS(BCryptGetProperty(algorithm, BCRYPT_HASH_LENGTH,
                                       reinterpret_cast<PUCHAR>(&hashBytes), sizeof hashBytes, &got,
                                       0)) &&
      objectBytes <= kHashObjectBytes && hashBytes == kPayloadDigestBytes &&
      BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, object, objectBytes, nullptr, 0, 0))) {
    ok = true;
    for (uint32_t done = 0; ok && done < size;) {
      uint32_t piece = size - done < kDigestPieceBytes ? size - done : kDigestPieceBytes;
      ok = BCRYPT_SUCCESS(BCryptHashData(hash, const_cast<PUCHAR>(bytes + done), piece, 0));
      DropFromWorkingSet(bytes + done, piece);  // read again only when written
      done += piece;
      if (ok && progress != nullptr) progress(context, done, size);
    }
    ok = ok && BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, kPayloadDigestBytes, 0));
    BCryptDestroyHash(hash);
  }
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return ok;
}

bool ReadRecordedPayloadDigest(uint8_t digest[kPayloadDigestBytes]) {
  HRSRC found = FindResourceExW(nullptr, L"DAT", MAKEINTRESOURCEW(kPayloadDigestResourceId),
                                kResourceLanguage);
  if (found == nullptr || SizeofResource(nullptr, found) != kPayloadDigestBytes) return false;
  HGLOBAL loaded = LoadResource(nullptr, found);
  const uint8_t* bytes =
      loaded != nullptr ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
  if (bytes == nullptr) return false;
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
