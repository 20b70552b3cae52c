// Times a GUI program's start: from CreateProcess until its first window
// is visible and its message loop has gone idle after painting it
// (WaitForInputIdle). Prints one line of milliseconds per run, then ends
// the program. Usage: startup_timer PROGRAM RUNS
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

namespace {

struct Search {
  DWORD process;
  bool found;
};

BOOL CALLBACK Visible(HWND w, LPARAM p) {
  Search* s = reinterpret_cast<Search*>(p);
  DWORD process = 0;
  GetWindowThreadProcessId(w, &process);
  if (process == s->process && IsWindowVisible(w)) {
    s->found = true;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  int runs = _wtoi(argv[2]);
  for (int i = 0; i < runs; ++i) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    wchar_t line[MAX_PATH + 2];
    _snwprintf(line, MAX_PATH + 1, L"\"%ls\"", argv[1]);
    line[MAX_PATH + 1] = 0;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(argv[1], line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 1;
    Search s = {pi.dwProcessId, false};
    for (int t = 0; t < 20000 && !s.found; ++t) {
      EnumWindows(Visible, reinterpret_cast<LPARAM>(&s));
      if (!s.found) Sleep(1);
    }
    WaitForInputIdle(pi.hProcess, 10000);
    QueryPerformanceCounter(&end);
    printf("%.1f\n", (end.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart);
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  return 0;
}
