// Libraries loaded at run time, always from the system folder.
#pragma once

#include <windows.h>

// Loads `name` (a bare file name such as L"bcrypt.dll") by its full path
// in the system folder: never a library of that name planted beside the
// setup program, which often runs from a download folder with
// administrator rights. Null when the path does not fit or the load fails.
HMODULE LoadSystemLibrary(const wchar_t* name);
