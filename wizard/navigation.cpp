// Creating, showing and leaving pages, the keyboard focus that goes with
// them; the exit confirmation.
#include "install_report.h"
#include "navigation.h"
#include "resource_ids.h"
#include "wizard_state.h"

WizardState gWizard;

void InitPage(HWND page) {
  SendMessageW(page, WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_SETUP))));
}

HWND ShownPage() {
  const HWND pages[] = {gWizard.WelcomePage,  gWizard.LicencePage, gWizard.FolderPage,
                        gWizard.ShortcutPage, gWizard.ProgressPage, gWizard.FinishPage};
  for (HWND page : pages)
    if (page != nullptr && IsWindowVisible(page)) return page;
  return nullptr;
}

void FocusPage(HWND page) {
  if (page == nullptr) return;
  // Each page has one of these buttons, the progress page none.
  const int defaults[] = {IDC_NEXT, IDC_INSTALL, IDOK};
  int defaultId = 0;
  for (int id : defaults)
    if (defaultId == 0 && GetDlgItem(page, id) != nullptr) defaultId = id;
  // The dialog manager moves its default along with the focus over push
  // buttons: set it again, so that Enter in the edit box presses this one.
  if (defaultId != 0) SendMessageW(page, DM_SETDEFID, defaultId, 0);
  HWND edit = GetDlgItem(page, IDC_PATH_EDIT);
  HWND target = edit != nullptr ? edit : defaultId != 0 ? GetDlgItem(page, defaultId) : nullptr;
  if (target == nullptr) {
    SetFocus(page);
    return;
  }
  SendMessageW(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
  // Typing replaces the proposal; the arrow keys keep it.
  if (target == edit) SendMessageW(edit, EM_SETSEL, 0, -1);
}

void RestorePageFocus(HWND saved) {
  HWND page = ShownPage();
  if (page == nullptr) return;
  if (saved != nullptr && IsChild(page, saved) && IsWindowVisible(saved) && IsWindowEnabled(saved))
    SetFocus(saved);
  else
    FocusPage(page);
}

void ShowPage(HWND current, HWND target) {
  if (current != nullptr) ShowWindow(current, SW_HIDE);
  ShowWindow(target, SW_SHOWMAXIMIZED);
  FocusPage(target);
}

void GoForward(HWND current, HWND* target, int templateId, DLGPROC procedure) {
  if (*target == nullptr) {
    *target = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId),
                                 gWizard.Frame, procedure, 0);
  }
  ShowPage(current, *target);
}

void GoBack(HWND current, HWND predecessor) { ShowPage(current, predecessor); }

void RunForward(HWND page, void (*handler)(HWND page)) {
  static bool running;
  if (running) return;
  running = true;
  handler(page);
  running = false;
}

void ConfirmExit(HWND page) {
  static bool asking;  // a close posted while the question is open asks nothing more
  if (asking) return;
  asking = true;
  int answer = MessageBoxW(page, L"你确定要退出安装程序吗?", L"提示:", MB_YESNO);
  asking = false;
  if (answer == IDYES) EndSetup(kExitCancelled);
}

void EndSetup(int code) {
  if (!gWizard.Ending) {
    gWizard.Ending = true;
    gWizard.ExitCode = code;
  }
  PostQuitMessage(code);  // wakes the loop where it waits
}

bool ReadEditText(HWND edit, wchar_t* dest, size_t capacity) {
  dest[0] = 0;
  int length = GetWindowTextLengthW(edit);
  if (length < 0 || static_cast<size_t>(length) >= capacity) return false;
  GetWindowTextW(edit, dest, static_cast<int>(capacity));
  return true;
}
