// Libraries loaded at run time, always from the system folder.
#pragma once

#include <windows.h>

// Loads `name` (a bare file name such as L"bcrypt.dll") by its full path
// in the system folder: never a library of that name planted beside the
// setup program, which often runs from a download folder with
// administrator rights. Null when the path does not fit or the load fails.
HMODULE LoadSystemLibrary(const wchar_t* name);

// Takes the current folder out of the search for every library loaded
// later: SetDefaultDllDirectories where the system has it (looked up, so the
// program still starts where it does not), else the system folder as the
// library folder.
void RestrictLibrarySearch();

// The same with the system's SetDefaultDllDirectories given: null, as on a
// system without it, takes the other way (tests take it so on Wine).
typedef BOOL(WINAPI* DefaultDllDirectoriesSetter)(DWORD);
void RestrictLibrarySearchWith(DefaultDllDirectoriesSetter set);

// How a library of the product is loaded to call its own entry points: its
// dependencies from its own folder and the system folder alone where the
// system offers that (where AddDllDirectory exists); elsewhere its own
// folder first.
DWORD OwnFolderLoadFlags();
