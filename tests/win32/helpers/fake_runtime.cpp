// Stands in for the runtime installer in the worker tests: runs for
// TAVIRO_FAKE_RUNTIME_MS milliseconds (default 2000; "forever": never
// ends), then leaves runtime-ended.marker, holding the arguments it got, in
// its current folder (or at the path TAVIRO_FAKE_RUNTIME_MARKER names), and
// beside it runtime-ended.marker.from, holding the path of its own program,
// and exits
// with TAVIRO_FAKE_RUNTIME_EXIT (default 0). With TAVIRO_FAKE_RUNTIME_HANDOVER
// set it hands over as some installers do: starts a second copy of itself,
// which does all of that, and exits 0 at once.
#include <windows.h>

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

namespace {

DWORD Setting(const char* name, DWORD fallback, bool* present = nullptr) {
  char value[32];
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  if (present != nullptr) *present = n > 0 && n < sizeof value;
  if (n == 0 || n >= sizeof value) return fallback;
  if (strcmp(value, "forever") == 0) return INFINITE;
  return static_cast<DWORD>(strtoul(value, nullptr, 10));
}

}  // namespace

int main(int argc, char** argv) {
  bool handover = false;
  Setting("TAVIRO_FAKE_RUNTIME_HANDOVER", 0, &handover);
  if (handover && argc < 2) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    wchar_t line[MAX_PATH + 16] = L"\"";
    wcscat(wcscat(wcscat(line, self), L"\""), L" child");
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(self, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      return 9;
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return 0;
  }
  Sleep(Setting("TAVIRO_FAKE_RUNTIME_MS", 2000));
  wchar_t path[MAX_PATH] = L"runtime-ended.marker";
  DWORD named = GetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_MARKER", path, MAX_PATH);
  if (named == 0 || named >= MAX_PATH) wcscpy(path, L"runtime-ended.marker");
  HANDLE marker = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  for (int i = 1; i < argc; ++i) {
    DWORD written;
    WriteFile(marker, argv[i], static_cast<DWORD>(strlen(argv[i])), &written, nullptr);
    WriteFile(marker, "\n", 1, &written, nullptr);
  }
  CloseHandle(marker);
  // Which copy ran: the one it was started as.
  wchar_t from[MAX_PATH + 8];
  wcscpy(from, path);
  wcscat(from, L".from");
  marker = CreateFileW(from, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  wchar_t self[MAX_PATH];
  char utf8[3 * MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  int bytes = n > 0 && n < MAX_PATH ? WideCharToMultiByte(CP_UTF8, 0, self, static_cast<int>(n),
                                                          utf8, sizeof utf8, nullptr, nullptr)
                                    : 0;
  DWORD written = 0;
  if (bytes > 0) WriteFile(marker, utf8, static_cast<DWORD>(bytes), &written, nullptr);
  CloseHandle(marker);
  return static_cast<int>(Setting("TAVIRO_FAKE_RUNTIME_EXIT", 0));
}
