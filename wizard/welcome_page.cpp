// The welcome page (dialog 109).
#include "navigation.h"
#include "page_procedures.h"
#include "resource_ids.h"
#include "system_library.h"
#include "wizard_state.h"

namespace {

void OnNext(HWND page) {
  if (gWizard.LicencePage == nullptr && gWizard.RichEdit == nullptr)
    gWizard.RichEdit = LoadSystemLibrary(L"RICHED32.DLL");
  GoForward(page, &gWizard.LicencePage, IDD_LICENCE, LicencePageProc);
}

}  // namespace

INT_PTR CALLBACK WelcomePageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitPage(page);
      return TRUE;  // default focus: the first tab stop, Next
    case WM_COMMAND:
      if (!IsShownPage(page)) return TRUE;
      switch (LOWORD(wParam)) {
        case IDC_NEXT:
          RunForward(page, OnNext);
          break;
        case IDCANCEL:
          ConfirmExit(page);
          break;
      }
      return TRUE;
    case WM_DESTROY:
      // The rich edit library outlives its control: RunSetup frees it once
      // the message loop has ended.
      return TRUE;
  }
  return FALSE;
}
