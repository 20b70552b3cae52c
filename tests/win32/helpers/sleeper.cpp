// A process for the tests to find: sleeps for the milliseconds it is given,
// holding FILE (when given) open with share mode 0 meanwhile, as a program
// using an installed file does.
#include <windows.h>

#include <stdlib.h>

int wmain(int argc, wchar_t** argv) {
  HANDLE held = INVALID_HANDLE_VALUE;
  if (argc > 2)
    held = CreateFileW(argv[2], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  Sleep(argc > 1 ? static_cast<DWORD>(_wtoi(argv[1])) : 30000);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  return 0;
}
