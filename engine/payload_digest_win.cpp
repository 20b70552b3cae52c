// The digest resource, and the payload held against it.
#include "own_file_window.h"
#include "own_resource.h"
#include "payload_digest.h"

// The size must match exactly, so a shorter or longer resource is refused before any byte is
// copied and `digest` is left untouched.
bool ReadRecordedPayloadDigest(uint8_t digest[kPayloadDigestBytes]) {
  uint32_t size;
  const uint8_t* bytes = LockOwnResource(L"DAT", kPayloadDigestResourceId, &size);
  if (bytes == nullptr || size != kPayloadDigestBytes) return false;
  for (uint32_t i = 0; i < kPayloadDigestBytes; ++i) digest[i] = bytes[i];
  return true;
}

namespace {

// The container's bytes hashed as the program's file holds them, a window
// at a time, so that the image's pages are not read.
bool HashThroughWindow(const PayloadContainer& container, uint8_t (&actual)[kPayloadDigestBytes],
                       DigestProgress progress, const void* context, bool* windowed) {
  OwnFileWindow window;
  *windowed = OpenOwnFileWindow(container.Bytes, container.Size, &window);
  // `*windowed` tells the caller which failure this is: false means nothing was hashed yet, true
  // means reading or hashing broke off midway.
  if (!*windowed) return false;
  Sha256Run run;
  bool ok = BeginSha256(&run);
  for (uint32_t done = 0; ok && done < container.Size;) {
    uint32_t got = 0;
    const uint8_t* piece = window.Source.Read(&window, done, container.Size - done, &got);
    ok = piece != nullptr && AddSha256(&run, piece, got);
    done += got;
    if (ok && progress != nullptr) progress(context, done, container.Size);
  }
  // EndSha256 stands left of the && so that it runs even after a failed step; the earlier failure
  // still decides the result.
  ok = EndSha256(&run, actual) && ok;
  CloseOwnFileWindow(&window);
  return ok;
}

}  // namespace

bool PayloadMatchesDigest(const PayloadContainer& container,
                          const uint8_t recorded[kPayloadDigestBytes], DigestProgress progress,
                          const void* context) {
  uint8_t actual[kPayloadDigestBytes];
  bool windowed;
  // Hashing in place is the fallback only when no window could be opened. Once a window was open,
  // a failure in it is final and counts as a mismatch.
  if (!HashThroughWindow(container, actual, progress, context, &windowed) &&
      (windowed || !ComputeSha256(container.Bytes, container.Size, actual, progress, context)))
    return false;
  for (uint32_t i = 0; i < kPayloadDigestBytes; ++i)
    if (actual[i] != recorded[i]) return false;
  return true;
}
