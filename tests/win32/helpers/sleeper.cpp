// A process for the tests to find: sleeps for the milliseconds it is given.
#include <windows.h>

#include <stdlib.h>

int main(int argc, char** argv) {
  Sleep(argc > 1 ? static_cast<DWORD>(atoi(argv[1])) : 30000);
  return 0;
}
