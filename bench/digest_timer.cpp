// Times the setup program's payload digest (SHA-256 by CNG, in the pieces
// the worker uses) over a file read into memory first.
// Usage: digest_timer FILE RUNS      prints "BYTES MS HEX", MS the median
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "payload_digest.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  FILE* f = _wfopen(argv[1], L"rb");
  if (f == nullptr) return 1;
  std::vector<uint8_t> data;
  uint8_t buffer[1 << 16];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
    data.insert(data.end(), buffer, buffer + n);
  fclose(f);
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  uint8_t digest[kPayloadDigestBytes];
  std::vector<double> ms;
  for (int run = 0, runs = _wtoi(argv[2]); run < runs; ++run) {
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    if (!ComputeSha256(data.data(), static_cast<uint32_t>(data.size()), digest, nullptr, nullptr))
      return 1;
    QueryPerformanceCounter(&end);
    ms.push_back(1000.0 * (end.QuadPart - start.QuadPart) / frequency.QuadPart);
  }
  std::sort(ms.begin(), ms.end());
  printf("%zu %.1f ", data.size(), ms[ms.size() / 2]);
  for (uint8_t b : digest) printf("%02x", b);
  printf("\n");
  return 0;
}
