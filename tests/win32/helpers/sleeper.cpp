// A process for the tests to find: sleeps for the milliseconds it is given,
// holding FILE (when given) open with share mode 0 meanwhile, as a program
// using an installed file does. With EVENT as well, it lets go as soon as
// that named event is set, so a test need not guess how long a step takes.
#include <windows.h>

#include <stdlib.h>

int wmain(int argc, wchar_t** argv) {
  // The event exists before the file is held, so whoever sees the file held
  // can already set it.
  HANDLE release = argc > 3 ? CreateEventW(nullptr, TRUE, FALSE, argv[3]) : nullptr;
  // A test looking whether the file is held yet has it open for a moment:
  // try again while it does.
  HANDLE held = INVALID_HANDLE_VALUE;
  for (int i = 0; argc > 2 && i < 3000; ++i) {
    held = CreateFileW(argv[2], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) break;
    Sleep(10);
  }
  DWORD ms = argc > 1 ? static_cast<DWORD>(_wtoi(argv[1])) : 30000;
  if (release != nullptr) {
    WaitForSingleObject(release, ms);
    CloseHandle(release);
  } else {
    Sleep(ms);
  }
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  return 0;
}
