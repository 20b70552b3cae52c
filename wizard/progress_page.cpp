// The progress page. Not reached yet.
#include "resource_ids.h"
#include "wizard_state.h"

INT_PTR CALLBACK ProgressPageProc(HWND page, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    InitPage(page);
    return TRUE;
  }
  return FALSE;
}
