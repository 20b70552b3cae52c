// SHA-256 by CNG (bcrypt.dll).
#include <windows.h>
// after windows.h, whose types it uses
#include <bcrypt.h>

#include "own_resource.h"
#include "sha256.h"
#include "system_library.h"

namespace {

// The provider's hash object lives in this buffer; SHA-256's needs a few
// hundred bytes on every system we know of. A larger need is refused.
constexpr ULONG kHashObjectBytes = 1024;

// bcrypt.dll is not among the libraries the system always takes from its
// own folder: imported, a copy planted beside the setup program would be
// loaded before its first instruction. So it is loaded from the system
// folder when the digest is wanted, and its functions looked up.
struct Cng {
  HMODULE library;
  decltype(&BCryptOpenAlgorithmProvider) OpenAlgorithmProvider;
  decltype(&BCryptGetProperty) GetProperty;
  decltype(&BCryptCreateHash) CreateHash;
  decltype(&BCryptHashData) HashData;
  decltype(&BCryptFinishHash) FinishHash;
  decltype(&BCryptDestroyHash) DestroyHash;
  decltype(&BCryptCloseAlgorithmProvider) CloseAlgorithmProvider;
};

template <typename T>
bool Find(HMODULE library, const char* name, T* function) {
  *function = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  return *function != nullptr;
}

bool LoadCng(Cng* cng) {
  cng->library = LoadSystemLibrary(L"bcrypt.dll");
  if (cng->library == nullptr) return false;
  HMODULE l = cng->library;
  if (Find(l, "BCryptOpenAlgorithmProvider", &cng->OpenAlgorithmProvider) &&
      Find(l, "BCryptGetProperty", &cng->GetProperty) &&
      Find(l, "BCryptCreateHash", &cng->CreateHash) && Find(l, "BCryptHashData", &cng->HashData) &&
      Find(l, "BCryptFinishHash", &cng->FinishHash) &&
      Find(l, "BCryptDestroyHash", &cng->DestroyHash) &&
      Find(l, "BCryptCloseAlgorithmProvider", &cng->CloseAlgorithmProvider))
    return true;
  FreeLibrary(cng->library);
  return false;
}

bool HashWithCng(const Cng& cng, const uint8_t* bytes, uint32_t size,
                 uint8_t digest[kSha256Bytes], DigestProgress progress,
                 const void* context) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(cng.OpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
    return false;
  bool ok = false;
  BCRYPT_HASH_HANDLE hash = nullptr;
  alignas(8) UCHAR object[kHashObjectBytes];
  DWORD objectBytes = 0, hashBytes = 0;
  ULONG got = 0;
  if (BCRYPT_SUCCESS(cng.GetProperty(algorithm, BCRYPT_OBJECT_LENGTH,
                                     reinterpret_cast<PUCHAR>(&objectBytes), sizeof objectBytes,
                                     &got, 0)) &&
      BCRYPT_SUCCESS(cng.GetProperty(algorithm, BCRYPT_HASH_LENGTH,
                                     reinterpret_cast<PUCHAR>(&hashBytes), sizeof hashBytes, &got,
                                     0)) &&
      objectBytes <= kHashObjectBytes && hashBytes == kSha256Bytes &&
      BCRYPT_SUCCESS(cng.CreateHash(algorithm, &hash, object, objectBytes, nullptr, 0, 0))) {
    ok = true;
    for (uint32_t done = 0; ok && done < size;) {
      uint32_t piece = size - done < kDigestPieceBytes ? size - done : kDigestPieceBytes;
      ok = BCRYPT_SUCCESS(cng.HashData(hash, const_cast<PUCHAR>(bytes + done), piece, 0));
      DropFromWorkingSet(bytes + done, piece);  // read again only when written
      done += piece;
      if (ok && progress != nullptr) progress(context, done, size);
    }
    ok = ok && BCRYPT_SUCCESS(cng.FinishHash(hash, digest, kSha256Bytes, 0));
    cng.DestroyHash(hash);
  }
  cng.CloseAlgorithmProvider(algorithm, 0);
  return ok;
}

}  // namespace

bool ComputeSha256(const uint8_t* bytes, uint32_t size, uint8_t digest[kSha256Bytes],
                   DigestProgress progress, const void* context) {
  Cng cng;
  if (!LoadCng(&cng)) return false;
  bool ok = HashWithCng(cng, bytes, size, digest, progress, context);
  FreeLibrary(cng.library);
  return ok;
}

bool ComputeFileSha256(const wchar_t* path, uint8_t digest[kSha256Bytes], uint64_t* size) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER length;
  bool ok = false;
  if (GetFileSizeEx(file, &length) && length.QuadPart <= UINT32_MAX) {
    *size = static_cast<uint64_t>(length.QuadPart);
    const uint8_t kNothing = 0;
    if (length.QuadPart == 0) {
      ok = ComputeSha256(&kNothing, 0, digest, nullptr, nullptr);
    } else if (HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr)) {
      if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) {
        ok = ComputeSha256(static_cast<const uint8_t*>(view), static_cast<uint32_t>(length.QuadPart),
                           digest, nullptr, nullptr);
        UnmapViewOfFile(view);
      }
      CloseHandle(mapping);
    }
  }
  CloseHandle(file);
  return ok;
}
