// The finish page (dialog 105): says how the installation went, optionally
// starts the installed program, then ends the process.
#include <windows.h>
#include <stdlib.h>

#include "file_system.h"
#include "install_report.h"
#include "resource_ids.h"
#include "setup_profile.h"
#include "shell_launch.h"
#include "wizard_state.h"

namespace {

// Where the report and the launch box go when the page lists failures, in
// dialog units: the page's text grows downwards, the box follows it.
constexpr int kTextLeft = 25, kTextTop = 26, kTextWidth = 266, kTextHeight = 100;
constexpr int kLaunchTop = 130, kLaunchWidth = 153, kLaunchHeight = 13;

bool MainProgramPath(wchar_t (&program)[MAX_PATH]) {
  program[0] = 0;
  return TextCopy(program, gInstallState.InstallDir) &&
         TextAppend(program, gSetupProfile.MainProgramFile);
}

bool MainProgramInPlace() {
  wchar_t program[MAX_PATH];
  return MainProgramPath(program) && FileExists(program);
}

void MoveInDialogUnits(HWND page, HWND control, int left, int top, int width, int height) {
  RECT r = {left, top, left + width, top + height};
  MapDialogRect(page, &r);
  MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// The page's text is its first control without an id in the template.
void OnInit(HWND page) {
  InitPage(page);
  HWND text = GetDlgItem(page, IDC_NONE);
  HWND launch = GetDlgItem(page, IDC_LAUNCH);
  wchar_t complete[kFinishTextUnits] = {};
  GetWindowTextW(text, complete, kFinishTextUnits);
  wchar_t shown[kFinishTextUnits];
  ComposeFinishText(gInstallReport, complete, shown, kFinishTextUnits);
  SetWindowTextW(text, shown);
  if (InstallIncomplete(gInstallReport) || gInstallReport.RestartNeeded) {
    MoveInDialogUnits(page, text, kTextLeft, kTextTop, kTextWidth, kTextHeight);
    MoveInDialogUnits(page, launch, kTextLeft, kLaunchTop, kLaunchWidth, kLaunchHeight);
  }
  if (!MainProgramInPlace()) {
    SendMessageW(launch, BM_SETCHECK, BST_UNCHECKED, 0);
    EnableWindow(launch, FALSE);
  }
}

void OnFinish(HWND page) {
  if (SendMessageW(GetDlgItem(page, IDC_LAUNCH), BM_GETCHECK, 0, 0) == BST_CHECKED) {
    // A path that does not fit is not started under a cut name.
    wchar_t program[MAX_PATH];
    if (MainProgramPath(program)) StartAsSignedInUser(program);
  }
  exit(InstallExitCode(gInstallReport));
}

}  // namespace

INT_PTR CALLBACK FinishPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      OnInit(page);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) OnFinish(page);
      return TRUE;
  }
  return FALSE;
}
