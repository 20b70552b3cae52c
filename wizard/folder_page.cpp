// The folder page (dialog 102): where the product is installed.
#include <windows.h>
#include <shlobj.h>

#include "folder_browser.h"
#include "install_choices.h"
#include "resource_ids.h"
#include "setup_profile.h"
#include "wizard_state.h"

namespace {

HWND gPathEdit;

// The Windows folder's drive, then "Program Files\ONDIX_soft\".
void OnInit(HWND page) {
  InitPage(page);
  wchar_t folder[kInstallDirUnits] = {};
  UINT n = GetWindowsDirectoryW(folder, kInstallDirUnits);
  if (n == 0 || n >= kInstallDirUnits) folder[0] = 0;
  if (TextLength(folder, kInstallDirUnits) > 3) folder[3] = 0;
  TextAppend(folder, gSetupProfile.DefaultFolderTail);
  gPathEdit = GetDlgItem(page, IDC_PATH_EDIT);
  SetWindowTextW(gPathEdit, folder);
}

void OnBrowse(HWND page) {
  wchar_t path[MAX_PATH];
  if (!BrowseForFolder(page, nullptr, BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS, path)) return;
  // A drive root keeps its own "\"; any other folder gets one.
  wchar_t text[MAX_PATH + 1];
  TextCopy(text, path);
  size_t n = TextLength(text, MAX_PATH + 1);
  if (n > 0 && text[n - 1] != L'\\') TextAppend(text, L"\\");
  SendMessageW(gPathEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

// The typed folder must be one a folder can be made of; it is never cut.
void OnNext(HWND page) {
  wchar_t typed[kInstallDirUnits];
  wchar_t folder[kInstallDirUnits];
  if (!ReadEditText(gPathEdit, typed, kInstallDirUnits) || !NormalizeInstallDir(typed, folder)) {
    MessageBoxW(page, L"安装目录无效，请输入完整的文件夹路径!", L"提示", MB_OK);
    return;
  }
  TextCopy(gInstallState.InstallDir, folder);
  SetWindowTextW(gPathEdit, folder);
  GoForward(page, &gWizard.ShortcutPage, IDD_SHORTCUT, ShortcutPageProc);
}

}  // namespace

INT_PTR CALLBACK FolderPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      OnInit(page);
      return FALSE;
    case WM_COMMAND:
      if (!TakesCommands(page)) return TRUE;
      switch (LOWORD(wParam)) {
        case IDC_BROWSE:
          OnBrowse(page);
          return TRUE;
        case IDC_NEXT:
          RunForward(page, OnNext);
          return TRUE;
        case IDC_BACK:
          GoBack(page, gWizard.LicencePage);
          return TRUE;
        case IDCANCEL:
          ConfirmExit(page);
          return TRUE;
      }
      break;
  }
  return FALSE;
}
