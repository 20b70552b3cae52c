// The finish page (dialog 105): says how the installation went, optionally
// starts the installed program, then ends the process.
#include <windows.h>

#include "file_system.h"
#include "install_report.h"
#include "integration.h"
#include "navigation.h"
#include "page_procedures.h"
#include "resource_ids.h"
#include "setup_profile.h"
#include "shell_launch.h"

namespace {

// When the page lists failures, in dialog units: the page's text grows
// down to this bottom, and the launch box moves down below it. Left, width
// and the other edge stay as the template has them.
constexpr int kReportBottom = 126, kLaunchTop = 130;

bool MainProgramInPlace() {
  wchar_t program[kProgramPathUnits];
  return MainProgramPath(program) && FileExists(program);
}

// Moves the top (or, with `bottom`, the bottom) edge of `control` to `y`
// dialog units, keeping its other edges (a moved top keeps the height).
void MoveEdge(HWND page, HWND control, int y, bool bottom) {
  RECT now, units = {0, y, 0, y};
  GetWindowRect(control, &now);
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&now), 2);
  MapDialogRect(page, &units);
  int top = bottom ? now.top : units.top;
  int height = bottom ? units.top - now.top : now.bottom - now.top;
  MoveWindow(control, now.left, top, now.right - now.left, height, TRUE);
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
  if (InstallIncomplete(gInstallReport) || RestartToCome(gInstallReport)) {
    MoveEdge(page, text, kReportBottom, true);
    MoveEdge(page, launch, kLaunchTop, false);
  }
  // Files the restart replaces would be mixed with the earlier version's
  // still in place: the program is started after the restart.
  if (!MainProgramInPlace() || gInstallReport.ReplacedAtRestart > 0) {
    SendMessageW(launch, BM_SETCHECK, BST_UNCHECKED, 0);
    EnableWindow(launch, FALSE);
  }
}

void OnFinish(HWND page) {
  if (SendMessageW(GetDlgItem(page, IDC_LAUNCH), BM_GETCHECK, 0, 0) == BST_CHECKED) {
    // A path that does not fit is not started under a cut name.
    wchar_t program[kProgramPathUnits];
    if (MainProgramPath(program)) StartAsSignedInUser(program);
  }
  EndSetup(InstallExitCode(gInstallReport));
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
