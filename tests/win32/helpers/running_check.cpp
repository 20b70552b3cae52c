// Counts the programs running from its own folder, as the setup program
// counts those of the installation folder, and exits with that count: a
// program in the folder it looks at never counts itself.
#include <windows.h>

#include "running_programs.h"

int wmain() {
  wchar_t folder[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 100;
  while (n > 0 && folder[n - 1] != L'\\') --n;
  folder[n] = 0;
  wchar_t names[kRunningNamesUnits];
  return FindProgramsRunningFrom(folder, names);
}
