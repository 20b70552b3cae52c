// The folder page (dialog 102). Navigation only, for now.
#include "resource_ids.h"
#include "wizard_state.h"

INT_PTR CALLBACK FolderPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitPage(page);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_BACK:
          GoBack(page, gWizard.LicencePage);
          return TRUE;
        case IDCANCEL:
          ConfirmExit(page);
          return TRUE;
      }
      return TRUE;
  }
  return FALSE;
}
