// The finish page (dialog 105): optionally starts the installed program,
// then ends the process.
#include <windows.h>
#include <stdlib.h>

#include "resource_ids.h"
#include "setup_profile.h"
#include "shell_launch.h"
#include "wizard_state.h"

namespace {

void OnFinish(HWND page) {
  if (SendMessageW(GetDlgItem(page, IDC_LAUNCH), BM_GETCHECK, 0, 0) == BST_CHECKED) {
    // A path that does not fit is not started under a cut name.
    wchar_t program[MAX_PATH] = {};
    if (TextCopy(program, gInstallState.InstallDir) && TextAppend(program, gSetupProfile.MainProgramFile))
      StartAsSignedInUser(program);
  }
  exit(0);
}

}  // namespace

INT_PTR CALLBACK FinishPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitPage(page);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) OnFinish(page);
      return TRUE;
  }
  return FALSE;
}
