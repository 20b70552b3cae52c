// The platform's folder browser, as both the folder and the shortcut pages
// run it.
#pragma once

#include <windows.h>
#include <shtypes.h>

// Runs the browser owned by `page` under `root` (null: the desktop) with
// `flags`; on a choice that has a file-system path, writes it into `path`
// (MAX_PATH units, as the shell writes) and returns true.
bool BrowseForFolder(HWND page, PCIDLIST_ABSOLUTE root, UINT flags, wchar_t (&path)[MAX_PATH]);
