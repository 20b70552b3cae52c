// Libraries loaded by their full path in the system folder.
#include "system_library.h"
#include "text.h"

HMODULE LoadSystemLibrary(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  UINT n = GetSystemDirectoryW(path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH || !TextAppend(path, L"\\") || !TextAppend(path, name))
    return nullptr;
  return LoadLibraryW(path);
}
