// The folder page (dialog 102): where the product is installed.
#include <windows.h>
#include <shlobj.h>

#include "folder_browser.h"
#include "install_choices.h"
#include "install_folder.h"
#include "navigation.h"
#include "page_procedures.h"
#include "resource_ids.h"
#include "setup_log.h"
#include "setup_profile.h"
#include "wizard_state.h"

namespace {

HWND gPathEdit;

const wchar_t kInvalidFolder[] = L"安装目录无效，请输入完整的文件夹路径!";
const wchar_t kRootFolder[] = L"请选择一个文件夹，不要直接安装到磁盘根目录!";
const wchar_t kLongFolder[] = L"安装目录路径太长，请选择较短的路径!";
const wchar_t kUsersMayChangeFolder[] = L"该文件夹允许普通用户修改，请选择其他文件夹!";
const wchar_t kSystemFolder[] = L"不能安装到系统文件夹或网络位置，请选择其他文件夹!";
const wchar_t kNoSpaceBefore[] = L"磁盘空间不足：需要 ";
const wchar_t kNoSpaceBetween[] = L"，可用 ";
const wchar_t kNoSpaceAfter[] = L"。请选择其他安装目录!";
constexpr size_t kNoSpaceTextUnits = 100;

void Refuse(HWND page, const wchar_t* text) { MessageBoxW(page, text, L"提示", MB_OK); }

void RefuseForSpace(HWND page, const FolderSpace& space) {
  wchar_t needed[kSizeTextUnits], available[kSizeTextUnits];
  FormatSize(space.Needed, true, needed);
  FormatSize(space.Available, false, available);
  wchar_t text[kNoSpaceTextUnits] = {};
  TextAppend(text, kNoSpaceBefore);
  TextAppend(text, needed);
  TextAppend(text, kNoSpaceBetween);
  TextAppend(text, available);
  TextAppend(text, kNoSpaceAfter);
  Refuse(page, text);
}

// The folder of an earlier installation of the product, where there is
// one, else the Windows folder's drive, then "Program Files\ONDIX_soft\";
// or the folder of /D=.
void OnInit(HWND page) {
  InitPage(page);
  wchar_t folder[kInstallDirUnits];
  if (gInstallState.InstallDir[0] != 0)
    TextCopy(folder, gInstallState.InstallDir);
  else
    DefaultInstallFolder(folder);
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

// The typed folder must be one a folder can be made of, on a drive that
// can hold the product; it is never cut. A refusal keeps the page and the
// typed text.
void OnNext(HWND page) {
  wchar_t typed[kInstallDirUnits];
  wchar_t folder[kInstallDirUnits];
  if (!ReadEditText(gPathEdit, typed, kInstallDirUnits)) {
    Refuse(page, kInvalidFolder);
    return;
  }
  FolderSpace space;
  InstallFolderVerdict verdict = AcceptInstallFolder(typed, folder, &space);
  if (verdict == kFolderNoSpace) {
    RefuseForSpace(page, space);
    return;
  }
  if (verdict != kFolderUsable) {
    Refuse(page, verdict == kFolderRoot             ? kRootFolder
                 : verdict == kFolderTooLong        ? kLongFolder
                 : verdict == kFolderSystem         ? kSystemFolder
                 : verdict == kFolderUsersMayChange ? kUsersMayChangeFolder
                                                    : kInvalidFolder);
    return;
  }
  TextCopy(gInstallState.InstallDir, folder);
  LogEvent(L"folder: ", folder);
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
      if (!IsShownPage(page)) return TRUE;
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
