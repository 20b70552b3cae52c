// Finding a running process by its executable's name (tool-help snapshot).
#include <windows.h>
#include <tlhelp32.h>

#include "process_lookup.h"

namespace {

// A creation time that cannot be read comes back as UINT64_MAX, which passes the caller's >= test
// whatever `since` is.
uint64_t CreationTime(DWORD id) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (process == nullptr) return UINT64_MAX;
  FILETIME created, exited, kernel, user;
  uint64_t result = UINT64_MAX;
  if (GetProcessTimes(process, &created, &exited, &kernel, &user))
    result = static_cast<uint64_t>(created.dwHighDateTime) << 32 | created.dwLowDateTime;
  CloseHandle(process);
  return result;
}

}  // namespace

int32_t FindProcessByNameSince(const TextUnit* name, uint64_t since) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  PROCESSENTRY32W entry;
  // Process32FirstW fails unless the structure's size is filled in first.
  entry.dwSize = sizeof entry;
  int32_t found = -1;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    // The name is tested first, so only processes that match it are opened, and none when `since`
    // is 0. The first match in snapshot order ends the search.
    if (TextEqual(entry.szExeFile, name) && (since == 0 || CreationTime(entry.th32ProcessID) >= since)) {
      found = static_cast<int32_t>(entry.th32ProcessID);
      break;
    }
  }
  CloseHandle(snapshot);
  return found;
}
