// Finding a running process by its executable's name (tool-help snapshot).
#include <windows.h>
#include <tlhelp32.h>

#include "file_system.h"

// Gives the id of the first process in the snapshot whose executable name matches, without its
// folder. -1 means no match, or that no snapshot could be taken.
int32_t FindProcessByName(const TextUnit* name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  PROCESSENTRY32W entry;
  // Process32FirstW fails unless dwSize is set beforehand.
  entry.dwSize = sizeof entry;
  int32_t found = -1;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (TextEqual(entry.szExeFile, name)) {
      found = static_cast<int32_t>(entry.th32ProcessID);
      break;
    }
  }
  CloseHandle(snapshot);
  return found;
}
