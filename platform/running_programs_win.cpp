// Programs running from a folder: a tool-help snapshot and each process's
// full image path.
#include <windows.h>
#include <tlhelp32.h>

#include "running_programs.h"

namespace {

constexpr size_t kImagePathUnits = 1024;  // a process may run from a long path

// `path` begins with `prefix` (a folder ending in "\", or with `whole`
// the same path), compared as the file system compares names.
bool LiesIn(const TextUnit* path, const TextUnit* prefix, size_t prefixUnits, bool whole) {
  size_t n = TextLength(path, kImagePathUnits);
  return (whole ? n == prefixUnits : n > prefixUnits) &&
         CompareStringOrdinal(path, static_cast<int>(prefixUnits), prefix,
                              static_cast<int>(prefixUnits), TRUE) == CSTR_EQUAL;
}

const TextUnit* FileNameOf(const TextUnit* path) {
  const TextUnit* name = path;
  for (const TextUnit* p = path; *p != 0; ++p)
    if (*p == '\\') name = p + 1;
  return name;
}

// The names of the other processes whose image is `path` itself (`exact`)
// or lies under the folder `path`, into `names`; how many there are.
int32_t FindPrograms(const TextUnit* path, bool exact, TextUnit (&names)[kRunningNamesUnits],
                     DWORD alsoPassOver) {
  names[0] = 0;
  // The path as the system spells its processes' images: full, doubled
  // separators read as one; a folder ends in "\".
  TextUnit full[MAX_PATH + 1];
  DWORD n = GetFullPathNameW(path, MAX_PATH, full, nullptr);
  if (n == 0 || n >= MAX_PATH) return 0;
  if (!exact && full[n - 1] != '\\') {
    full[n++] = '\\';
    full[n] = 0;
  }

  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  const DWORD self = GetCurrentProcessId();
  int32_t count = 0;
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    const DWORD id = entry.th32ProcessID;
    if (id == self || id == 0 || (alsoPassOver != 0 && id == alsoPassOver)) continue;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
    if (process == nullptr) continue;
    TextUnit image[kImagePathUnits];
    DWORD units = kImagePathUnits;
    bool found = QueryFullProcessImageNameW(process, 0, image, &units) &&
                 LiesIn(image, full, n, exact);
    CloseHandle(process);
    if (!found) continue;
    if (count > 0) TextAppendCut(names, L"、");
    TextAppendCut(names, FileNameOf(image));
    ++count;
  }
  CloseHandle(snapshot);
  return count;
}

}  // namespace

int32_t FindProgramsRunningFrom(const TextUnit* folder, TextUnit (&names)[kRunningNamesUnits],
                                uint32_t alsoPassOver) {
  return FindPrograms(folder, false, names, alsoPassOver);
}

int32_t FindProgramsRunningFile(const TextUnit* file, TextUnit (&names)[kRunningNamesUnits]) {
  return FindPrograms(file, true, names, 0);
}
