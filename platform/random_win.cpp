// Random names from the system's generator: RtlGenRandom (exported by
// advapi32, which the program imports already, as SystemFunction036;
// present from Windows XP on).
#include <windows.h>
#include <ntsecapi.h>

#include "random_win.h"

namespace {

constexpr size_t kMaxDigits = 32;

int __stdcall SystemRandom(void* buffer, unsigned long bytes) {
  return RtlGenRandom(buffer, bytes) ? 1 : 0;
}

}  // namespace

RandomSource gRandomSource = SystemRandom;

bool AppendRandomName(TextUnit* dest, size_t capacity, size_t digits) {
  if (digits > kMaxDigits) return false;
  unsigned char bytes[kMaxDigits];
  if (!gRandomSource(bytes, static_cast<unsigned long>(digits))) return false;
  TextUnit name[kMaxDigits + 1];
  for (size_t i = 0; i < digits; ++i) name[i] = L"0123456789abcdefghijklmnopqrstuv"[bytes[i] & 31];
  name[digits] = 0;
  return TextAppend(dest, capacity, name);
}
