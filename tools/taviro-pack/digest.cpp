// SHA-256 by OpenSSL's libcrypto.
#include "digest.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

Digest Sha256(const std::vector<uint8_t>& bytes) {
  Digest digest{};
  unsigned int length = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) ||
      length != digest.size()) {
    // Only a broken library gets here; a wrong digest must never be written.
    fputs("taviro-pack: SHA-256 failed in libcrypto\n", stderr);
    abort();
  }
  return digest;
}

std::string DigestHex(const Digest& digest) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}
