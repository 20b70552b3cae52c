// taviro-pack's SHA-256 for the packer the Win32 tests link: there is no
// libcrypto on that side, so the setup program's own CNG digest stands in.
#include <cstdio>
#include <cstdlib>

#include "digest.h"
#include "sha256.h"

Digest Sha256(const std::vector<uint8_t>& bytes) {
  Digest digest{};
  static const uint8_t kNothing = 0;
  if (!ComputeSha256(bytes.empty() ? &kNothing : bytes.data(), static_cast<uint32_t>(bytes.size()),
                     digest.data(), nullptr, nullptr)) {
    fputs("packer: SHA-256 failed in CNG\n", stderr);
    abort();
  }
  return digest;
}
