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

void RestrictLibrarySearch() {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  RestrictLibrarySearchWith(reinterpret_cast<DefaultDllDirectoriesSetter>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories"))));
}

// Without SetDefaultDllDirectories, a library folder set takes the current
// folder out of the search. The system folder, searched anyway, is that
// folder: Windows drops the current folder for the empty text too, Wine
// only for a folder.
void RestrictLibrarySearchWith(DefaultDllDirectoriesSetter set) {
  if (set != nullptr && set(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  wchar_t system[MAX_PATH];
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  SetDllDirectoryW(n > 0 && n < MAX_PATH ? system : L"");
}

DWORD OwnFolderLoadFlags() {
  bool searchFlags = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "AddDllDirectory") != nullptr;
  return searchFlags ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32
                     : LOAD_WITH_ALTERED_SEARCH_PATH;
}
