// Programs running from a folder: a tool-help snapshot and each process's
// full image path.
#include <windows.h>
#include <tlhelp32.h>

#include "running_programs.h"

namespace {

constexpr size_t kImagePathUnits = 1024;  // a process may run from a long path

// `path` begins with the folder `prefix` (ending in "\"), compared as the
// file system compares names.
bool LiesIn(const TextUnit* path, const TextUnit* prefix, size_t prefixUnits) {
  size_t n = TextLength(path, kImagePathUnits);
  return n > prefixUnits && CompareStringOrdinal(path, static_cast<int>(prefixUnits), prefix,
                                                 static_cast<int>(prefixUnits), TRUE) == CSTR_EQUAL;
}

const TextUnit* FileNameOf(const TextUnit* path) {
  const TextUnit* name = path;
  for (const TextUnit* p = path; *p != 0; ++p)
    if (*p == '\\') name = p + 1;
  return name;
}

}  // namespace

int32_t FindProgramsRunningFrom(const TextUnit* folder, TextUnit (&names)[kRunningNamesUnits]) {
  names[0] = 0;
  // The folder as the system spells its processes' paths: full, doubled
  // separators read as one, ending in "\".
  TextUnit prefix[MAX_PATH + 1];
  DWORD n = GetFullPathNameW(folder, MAX_PATH, prefix, nullptr);
  if (n == 0 || n >= MAX_PATH) return 0;
  if (prefix[n - 1] != '\\') {
    prefix[n++] = '\\';
    prefix[n] = 0;
  }

  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  const DWORD self = GetCurrentProcessId();
  int32_t count = 0;
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self || entry.th32ProcessID == 0) continue;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
    if (process == nullptr) continue;
    TextUnit image[kImagePathUnits];
    DWORD units = kImagePathUnits;
    bool found = QueryFullProcessImageNameW(process, 0, image, &units) && LiesIn(image, prefix, n);
    CloseHandle(process);
    if (!found) continue;
    if (count > 0) TextAppendCut(names, L"、");
    TextAppendCut(names, FileNameOf(image));
    ++count;
  }
  CloseHandle(snapshot);
  return count;
}
