// A process for the tests to find: sleeps for the milliseconds it is given,
// holding FILE (when given) open with share mode 0 meanwhile, as a program
// using an installed file does. With EVENT as well, it lets go as soon as
// that named event is set, so a test need not guess how long a step takes.
#include <windows.h>

#include <stdlib.h>

int wmain(int argc, wchar_t** argv) {
  HANDLE held = argc > 2 ? CreateFileW(argv[2], GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr)
                         : INVALID_HANDLE_VALUE;
  // The event is made only once the file is held: a test that can open it
  // knows the file is held, without opening the file itself.
  HANDLE release = nullptr;
  if (argc > 3) {
    if (held == INVALID_HANDLE_VALUE) return 1;
    release = CreateEventW(nullptr, TRUE, FALSE, argv[3]);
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
