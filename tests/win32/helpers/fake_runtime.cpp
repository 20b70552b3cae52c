// Stands in for the runtime installer in the worker tests: runs for
// TAVIRO_FAKE_RUNTIME_MS milliseconds (default 2000), then leaves
// runtime-ended.marker in its current folder and exits 0.
#include <windows.h>

#include <stdlib.h>

int main() {
  char value[32];
  DWORD n = GetEnvironmentVariableA("TAVIRO_FAKE_RUNTIME_MS", value, sizeof value);
  DWORD ms = n > 0 && n < sizeof value ? static_cast<DWORD>(atoi(value)) : 2000;
  Sleep(ms);
  HANDLE marker = CreateFileW(L"runtime-ended.marker", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  CloseHandle(marker);
  return 0;
}
