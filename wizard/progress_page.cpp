// The progress page (dialog 104): starts the installation worker and shows
// what it reports; the finish page replaces it when the worker is done.
#include <windows.h>

#include "file_system.h"
#include "frame.h"
#include "install_folder.h"
#include "install_report.h"
#include "navigation.h"
#include "page_host.h"
#include "page_procedures.h"
#include "resource_ids.h"
#include "setup_profile.h"
#include "wizard_state.h"

namespace {

// How much of InstallDir existed before this page made it: a payload found
// damaged before anything is written takes the folders made for it along.
size_t gExistingInstallDirUnits;

void OnInit(HWND page) {
  InitPage(page);
  EnableWindow(GetDlgItem(page, IDCANCEL), FALSE);
  HWND progress = GetDlgItem(page, IDC_PROGRESS);
  if (!PrepareInstallFolder(&gExistingInstallDirUnits)) {
    MessageBoxW(page, L"无法创建安装目录，没有安装任何内容。", L"提示", MB_OK);
    RemoveEmptyFolders(gInstallState.InstallDir, gExistingInstallDirUnits);
    EndSetup(kExitNothingInstalled);
    return;
  }
  HWND status = GetDlgItem(page, IDC_STATUS);
  SetInstallRunning(true);
  if (!StartInstallWorker(page, status, progress)) {
    MessageBoxW(page, L"无法启动安装过程!", L"提示", MB_OK);
    EndSetup(kExitNothingInstalled);
  }
}

// While the runtime installer runs, the frame's close box is offered: the
// wait may last as long as that program likes. Files are never being
// written then.
LRESULT OnRuntimeWait(WPARAM begins, LPARAM resume) {
  if (begins != 0) {
    gWizard.RuntimeWaiting = true;
    EnableFrameClose(true);
    return 0;
  }
  if (gWizard.LeaveAsked) {
    // The user is being asked whether to leave: nothing more is written
    // until the answer is No.
    gWizard.WorkerResumeEvent = reinterpret_cast<HANDLE>(resume);
    return 1;
  }
  gWizard.RuntimeWaiting = false;
  EnableFrameClose(false);
  return 0;
}

void OnDone(HWND page) {
  SetInstallRunning(false);
  gWizard.FinishPage = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_FINISH),
                                          gWizard.Frame, FinishPageProc, 0);
  ShowPage(page, gWizard.FinishPage);
}

}  // namespace

void AskToLeaveRuntimeWait(HWND owner) {
  if (gWizard.LeaveAsked) return;
  gWizard.LeaveAsked = true;
  int answer = MessageBoxW(owner, L"运行库安装程序仍在运行，确定要退出安装程序吗?", L"提示", MB_YESNO);
  gWizard.LeaveAsked = false;
  if (answer == IDYES) {
    EndSetup(kExitIncomplete);  // the worker stays held until the process ends
    return;
  }
  if (gWizard.WorkerResumeEvent != nullptr) {
    // The wait ended while the question was open.
    HANDLE resume = gWizard.WorkerResumeEvent;
    gWizard.WorkerResumeEvent = nullptr;
    gWizard.RuntimeWaiting = false;
    EnableFrameClose(false);
    SetEvent(resume);
  }
}

INT_PTR CALLBACK ProgressPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInit(page);
      return TRUE;
    case WM_INSTALL_DONE:
      OnDone(page);
      return TRUE;
    case WM_SETFOCUS:
      // The focus stays on the page: the dialog manager's default would
      // hand it to the status label, no control here takes keys.
      return TRUE;
    case WM_INSTALL_ABORTED:
      // The worker has shown why, or the user cancelled; nothing was
      // installed.
      RemoveEmptyFolders(gInstallState.InstallDir, gExistingInstallDirUnits);
      EndSetup(static_cast<int>(wParam));
      return TRUE;
    case WM_RUNTIME_WAIT:
      SetWindowLongPtrW(page, DWLP_MSGRESULT, OnRuntimeWait(wParam, lParam));
      return TRUE;
    case WM_COMMAND:
      // Esc reaches the page as IDCANCEL, and so does a posted command,
      // disabled button or not: a half-written installation is never left.
      // Once the worker is done the page is hidden, and a hidden page takes
      // no command.
      return TRUE;
  }
  return FALSE;
}
