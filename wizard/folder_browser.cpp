// The folder browser shared by the folder and shortcut pages.
#include "folder_browser.h"

#include <windows.h>
#include <shlobj.h>

bool BrowseForFolder(HWND page, PCIDLIST_ABSOLUTE root, UINT flags, wchar_t (&path)[MAX_PATH]) {
  wchar_t displayName[MAX_PATH];
  BROWSEINFOW info = {};
  info.hwndOwner = page;
  info.pidlRoot = root;
  info.pszDisplayName = displayName;
  info.lpszTitle = L"请选择目标文件夹";
  info.ulFlags = flags;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (chosen == nullptr) return false;
  // SHGetPathFromIDListW writes up to MAX_PATH units: the buffer has them.
  path[0] = 0;
  bool ok = SHGetPathFromIDListW(chosen, path) && path[0] != 0;
  CoTaskMemFree(chosen);
  return ok;
}
