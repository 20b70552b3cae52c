// Creating, showing and leaving pages; the exit confirmation.
#include <stdlib.h>

#include "resource_ids.h"
#include "wizard_state.h"

WizardState gWizard;

void InitPage(HWND page) {
  SendMessageW(page, WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_SETUP))));
}

void GoForward(HWND current, HWND* target, int templateId, DLGPROC procedure) {
  if (*target == nullptr) {
    *target = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId),
                                 gWizard.Frame, procedure, 0);
  }
  ShowWindow(current, SW_HIDE);
  ShowWindow(*target, SW_SHOWMAXIMIZED);
}

void GoBack(HWND current, HWND predecessor) {
  ShowWindow(current, SW_HIDE);
  ShowWindow(predecessor, SW_SHOWMAXIMIZED);
}

void ConfirmExit(HWND page) {
  if (MessageBoxW(page, L"你确定要退出安装程序吗?", L"提示:", MB_YESNO) == IDYES) exit(0);
}

bool ReadEditText(HWND edit, wchar_t* dest, size_t capacity) {
  dest[0] = 0;
  int length = GetWindowTextLengthW(edit);
  if (length < 0 || static_cast<size_t>(length) >= capacity) return false;
  GetWindowTextW(edit, dest, static_cast<int>(capacity));
  return true;
}
