// The finish page. Not reached yet.
#include "resource_ids.h"
#include "wizard_state.h"

INT_PTR CALLBACK FinishPageProc(HWND page, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    InitPage(page);
    return TRUE;
  }
  return FALSE;
}
