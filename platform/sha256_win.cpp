// SHA-256 by the processor's instructions, or by CNG (bcrypt.dll).
#include <windows.h>
// after windows.h, whose types it uses
#include <bcrypt.h>

#include "own_resource.h"
#include "sha256.h"
#include "system_library.h"

namespace {

// bcrypt.dll is not among the libraries the system always takes from its
// own folder: imported, a copy planted beside the setup program would be
// loaded before its first instruction. So it is loaded from the system
// folder when the first digest is wanted, and its functions looked up.
struct Cng {
  HMODULE library;
  decltype(&BCryptOpenAlgorithmProvider) OpenAlgorithmProvider;
  decltype(&BCryptGetProperty) GetProperty;
  decltype(&BCryptCreateHash) CreateHash;
  decltype(&BCryptHashData) HashData;
  decltype(&BCryptFinishHash) FinishHash;
  decltype(&BCryptDestroyHash) DestroyHash;
  // Null until OpenCng has succeeded in full: HaveCng reads this field alone to tell whether CNG
  // can be used.
  BCRYPT_ALG_HANDLE algorithm;
  // The working memory CNG asks for per hash. OpenCng refuses a size above kHashObjectBytes, so
  // both `object` and a run's `Own` can hold it.
  DWORD objectBytes;
  // The process's own hash object: reusable where the system offers that
  // (from Windows 8 on), else made again in the same memory after each run.
  BCRYPT_HASH_HANDLE hash;
  bool reusable;
  // 1 while a run holds `hash`, taken in BeginSha256 and given back in EndSha256.
  volatile LONG busy;
  alignas(8) UCHAR object[kHashObjectBytes];
};
Cng gCng;
INIT_ONCE gCngOnce = INIT_ONCE_STATIC_INIT;

template <typename T>
bool Find(HMODULE library, const char* name, T* function) {
  *function = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  return *function != nullptr;
}

// Never released: the process ends with it.
BOOL CALLBACK OpenCng(INIT_ONCE*, void*, void**) {
  // It returns TRUE on failure too, which marks the one-time setup as done: a missing provider is
  // not looked for again at the next digest.
  Cng& c = gCng;
  c.library = LoadSystemLibrary(L"bcrypt.dll");
  HMODULE l = c.library;
  DWORD hashBytes = 0;
  ULONG got = 0;
  if (l == nullptr || !Find(l, "BCryptOpenAlgorithmProvider", &c.OpenAlgorithmProvider) ||
      !Find(l, "BCryptGetProperty", &c.GetProperty) || !Find(l, "BCryptCreateHash", &c.CreateHash) ||
      !Find(l, "BCryptHashData", &c.HashData) || !Find(l, "BCryptFinishHash", &c.FinishHash) ||
      !Find(l, "BCryptDestroyHash", &c.DestroyHash) ||
      !BCRYPT_SUCCESS(c.OpenAlgorithmProvider(&c.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
    return TRUE;  // no provider: every digest fails
  if (!BCRYPT_SUCCESS(c.GetProperty(c.algorithm, BCRYPT_OBJECT_LENGTH,
                                    reinterpret_cast<PUCHAR>(&c.objectBytes), sizeof c.objectBytes,
                                    &got, 0)) ||
      !BCRYPT_SUCCESS(c.GetProperty(c.algorithm, BCRYPT_HASH_LENGTH,
                                    reinterpret_cast<PUCHAR>(&hashBytes), sizeof hashBytes, &got, 0)) ||
      c.objectBytes > kHashObjectBytes || hashBytes != kSha256Bytes) {
    c.algorithm = nullptr;
    return TRUE;
  }
  // Where the flag is refused, `hash` stays null and BeginSha256 makes a plain object in the same
  // memory for each shared run.
  c.reusable = BCRYPT_SUCCESS(c.CreateHash(c.algorithm, &c.hash, c.object, c.objectBytes, nullptr,
                                           0, BCRYPT_HASH_REUSABLE_FLAG));
  if (!c.reusable) c.hash = nullptr;
  return TRUE;
}

// Threads that arrive together wait here until one of them has finished OpenCng, so the function
// pointers are complete before use.
bool HaveCng() {
  InitOnceExecuteOnce(&gCngOnce, OpenCng, nullptr, nullptr);
  return gCng.algorithm != nullptr;
}

}  // namespace

bool gSha256ByProcessor = ProcessorHasSha256();

// The fields are set before anything can fail, so AddSha256 and EndSha256 return false for a run
// that never began. The processor choice is copied into the run: changing gSha256ByProcessor later
// does not affect a run already open.
bool BeginSha256(Sha256Run* run) {
  run->Hash = nullptr;
  run->Shared = false;
  run->ByProcessor = gSha256ByProcessor;
  if (run->ByProcessor) {
    Sha256Start(&run->Processor);
    return true;
  }
  if (!HaveCng()) return false;
  Cng& c = gCng;
  BCRYPT_HASH_HANDLE hash = nullptr;
  // The exchange gives back the old value: 0 means this run now holds the process's object, 1
  // means another run has it and this one hashes in its own memory.
  if (InterlockedExchange(&c.busy, 1) == 0) {
    run->Shared = true;
    if (c.hash == nullptr &&
        !BCRYPT_SUCCESS(c.CreateHash(c.algorithm, &c.hash, c.object, c.objectBytes, nullptr, 0, 0)))
      c.hash = nullptr;
    hash = c.hash;
    if (hash == nullptr) {
      // Without this release every later run would have to make its own object.
      InterlockedExchange(&c.busy, 0);
      run->Shared = false;
      return false;
    }
  } else if (!BCRYPT_SUCCESS(c.CreateHash(c.algorithm, &hash, run->Own, c.objectBytes, nullptr, 0, 0))) {
    return false;
  }
  // An unshared hash works inside run->Own, so the run must stay where it is in memory until
  // EndSha256.
  run->Hash = hash;
  return true;
}

bool AddSha256(Sha256Run* run, const void* bytes, uint32_t size) {
  if (run->ByProcessor) {
    Sha256Add(&run->Processor, bytes, size);
    return true;
  }
  if (run->Hash == nullptr) return false;
  if (size == 0) return true;
  if (BCRYPT_SUCCESS(gCng.HashData(run->Hash, static_cast<PUCHAR>(const_cast<void*>(bytes)), size, 0)))
    return true;
  // A failed piece ends the run at once, which frees the shared object. The caller may then simply
  // return, and a later EndSha256 just gives false.
  uint8_t discard[kSha256Bytes];
  EndSha256(run, discard);
  return false;
}

bool EndSha256(Sha256Run* run, uint8_t digest[kSha256Bytes]) {
  if (run->ByProcessor) {
    Sha256Finish(&run->Processor, digest);
    // A second EndSha256 then falls through to the check below and returns false.
    run->ByProcessor = false;
    return true;
  }
  if (!run->Shared && run->Hash == nullptr) return false;
  Cng& c = gCng;
  bool ok = run->Hash != nullptr &&
            BCRYPT_SUCCESS(c.FinishHash(run->Hash, digest, kSha256Bytes, 0));
  if (!run->Shared) {
    if (run->Hash != nullptr) c.DestroyHash(run->Hash);
  } else {
    // A reusable object starts over by itself once finished, unless it failed.
    if (!c.reusable || !ok) {
      // The old object goes first because the new one is built in the same memory. If it cannot be
      // made again as reusable, later runs fall back to one plain object each.
      if (c.hash != nullptr) c.DestroyHash(c.hash);
      c.hash = nullptr;
      if (c.reusable)
        c.reusable = BCRYPT_SUCCESS(c.CreateHash(c.algorithm, &c.hash, c.object, c.objectBytes,
                                                 nullptr, 0, BCRYPT_HASH_REUSABLE_FLAG));
      if (!c.reusable) c.hash = nullptr;
    }
    // Released last: earlier, another thread could take `hash` while it is being destroyed or
    // replaced.
    InterlockedExchange(&c.busy, 0);
  }
  run->Hash = nullptr;
  run->Shared = false;
  return ok;
}

bool ComputeSha256(const uint8_t* bytes, uint32_t size, uint8_t digest[kSha256Bytes],
                   DigestProgress progress, const void* context) {
  Sha256Run run;
  if (!BeginSha256(&run)) return false;
  for (uint32_t done = 0; done < size;) {
    // For 2,621,440 bytes the pieces are 1,048,576 twice and then 524,288. With size 0 the loop is
    // skipped, progress is not called and the digest is that of no bytes.
    uint32_t piece = size - done < kDigestPieceBytes ? size - done : kDigestPieceBytes;
    if (!AddSha256(&run, bytes + done, piece)) return false;
    DropFromWorkingSet(bytes + done, piece);  // read again only when written
    done += piece;
    if (progress != nullptr) progress(context, done, size);
  }
  return EndSha256(&run, digest);
}

bool ComputeFileSha256(const wchar_t* path, uint8_t digest[kSha256Bytes], uint64_t* size) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = ComputeOpenFileSha256(file, digest, size);
  CloseHandle(file);
  return ok;
}

bool ComputeOpenFileSha256(void* file, uint8_t digest[kSha256Bytes], uint64_t* size) {
  LARGE_INTEGER length;
  bool ok = false;
  // Sizes are 32-bit from here on: 4,294,967,295 bytes still pass, one more fails and leaves
  // `size` unset.
  if (GetFileSizeEx(file, &length) && length.QuadPart <= UINT32_MAX) {
    *size = static_cast<uint64_t>(length.QuadPart);
    const uint8_t kNothing = 0;
    // Windows cannot map an empty file, so its digest is computed without a mapping.
    if (length.QuadPart == 0) {
      ok = ComputeSha256(&kNothing, 0, digest, nullptr, nullptr);
    } else if (HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr)) {
      // The whole file is mapped in one view, so a large one can fail here in a 32-bit process for
      // want of address space.
      if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) {
        ok = ComputeSha256(static_cast<const uint8_t*>(view), static_cast<uint32_t>(length.QuadPart),
                           digest, nullptr, nullptr);
        UnmapViewOfFile(view);
      }
      CloseHandle(mapping);
    }
  }
  return ok;
}
