// The shortcut page (dialog 103): the Start-menu group and the desktop icon;
// Install completes the installer state and starts the installation.
#include <windows.h>
#include <shlobj.h>

#include "folder_browser.h"
#include "install_choices.h"
#include "integration.h"
#include "navigation.h"
#include "page_procedures.h"
#include "resource_ids.h"
#include "setup_log.h"
#include "setup_profile.h"
#include "wizard_state.h"

namespace {

HWND gGroupEdit, gDesktopIcon;

void RefuseGroup(HWND page) { MessageBoxW(page, L"快捷方式目录名称无效!", L"提示", MB_OK); }

void OnInit(HWND page) {
  InitPage(page);
  gGroupEdit = GetDlgItem(page, IDC_PATH_EDIT);
  gDesktopIcon = GetDlgItem(page, IDC_DESKTOP_ICON);
  SetWindowTextW(gGroupEdit, gInstallState.GroupName);
  // Ticked unless /NODESKTOP said otherwise.
  SendMessageW(gDesktopIcon, BM_SETCHECK,
               gInstallState.CreateDesktopIcon != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
  if (!SHGetSpecialFolderPathW(nullptr, gInstallState.ProgramsDir, CSIDL_PROGRAMS, FALSE))
    gInstallState.ProgramsDir[0] = 0;
}

void OnBrowse(HWND page) {
  PIDLIST_ABSOLUTE root = nullptr;
  SHGetSpecialFolderLocation(nullptr, CSIDL_PROGRAMS, &root);
  wchar_t chosen[MAX_PATH];
  bool picked = BrowseForFolder(page, root, BIF_EDITBOX, chosen);
  if (root != nullptr) CoTaskMemFree(root);
  if (!picked) return;

  wchar_t group[kGroupNameUnits];
  switch (ComposeBrowsedGroup(chosen, gInstallState.ProgramsDir, gInstallState.GroupName, group)) {
    case kGroupBrowseProgramsItself:
      SetWindowTextW(gGroupEdit, gInstallState.GroupName);
      break;
    case kGroupBrowseComposed:
      SendMessageW(gGroupEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(group));
      TextCopy(gInstallState.GroupName, group);
      break;
    case kGroupBrowseInvalid:
      RefuseGroup(page);
      break;
    case kGroupBrowseOutside:
      break;  // not under the Programs folder: nothing changes
  }
}

// The state is complete before the progress page, and with it the worker,
// starts.
void OnInstall(HWND page) {
  wchar_t group[kGroupNameUnits];
  wchar_t startMenu[kStartMenuDirUnits];
  bool desktopIcon = SendMessageW(gDesktopIcon, BM_GETCHECK, 0, 0) != 0;
  // A group whose links could not be written is refused here, not lost in
  // silence after the files are installed.
  if (!ReadEditText(gGroupEdit, group, kGroupNameUnits) ||
      !AcceptGroup(group, gInstallState.ProgramsDir, desktopIcon, DesktopFolderId(gInstallState),
                   startMenu)) {
    RefuseGroup(page);
    return;
  }
  gInstallState.CreateDesktopIcon = desktopIcon ? 1 : 0;
  TextCopy(gInstallState.StartMenuDir, startMenu);
  TextCopy(gInstallState.GroupName, group);
  LogEvent(L"group: ", group, L" in ", startMenu);
  LogEvent(desktopIcon ? L"desktop link: yes" : L"desktop link: no");
  GoForward(page, &gWizard.ProgressPage, IDD_PROGRESS, ProgressPageProc);
}

}  // namespace

INT_PTR CALLBACK ShortcutPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      OnInit(page);
      return FALSE;
    case WM_COMMAND:
      if (!IsShownPage(page)) return TRUE;
      switch (LOWORD(wParam)) {
        case IDC_BROWSE:
          OnBrowse(page);
          return TRUE;
        case IDC_INSTALL:
          RunForward(page, OnInstall);
          return TRUE;
        case IDC_BACK:
          GoBack(page, gWizard.FolderPage);
          return TRUE;
        case IDCANCEL:
          ConfirmExit(page);
          return TRUE;
      }
      break;
  }
  return FALSE;
}
