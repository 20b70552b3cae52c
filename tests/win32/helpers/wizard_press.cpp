// Presses a control on the visible page of a running setup program, as a
// user's click would (only when it is visible and enabled), or answers its
// message box. For scripts that drive the real program from outside.
//
// Usage: wizard_press wait-page SECONDS      (the frame and a visible page)
//        wizard_press click CONTROL_ID
//        wizard_press answer BUTTON_ID        (the program's message box)
//        wizard_press close                   (WM_CLOSE to the frame)
// Exit code 0 on success, 1 when the thing is not there.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

namespace {

const wchar_t kTitle[] = L"Taviro安装程序";

HWND Frame() { return FindWindowW(kTitle, kTitle); }

HWND VisiblePage(HWND frame) {
  for (HWND child = GetWindow(frame, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[16];
    if (IsWindowVisible(child) && GetClassNameW(child, cls, 16) && wcscmp(cls, L"#32770") == 0)
      return child;
  }
  return nullptr;
}

struct BoxSearch {
  DWORD process;
  HWND found;
};

BOOL CALLBACK FindBox(HWND window, LPARAM param) {
  BoxSearch* s = reinterpret_cast<BoxSearch*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t cls[16];
  if (process == s->process && IsWindowVisible(window) && GetClassNameW(window, cls, 16) &&
      wcscmp(cls, L"#32770") == 0 && GetDlgItem(window, 0xFFFF) != nullptr) {
    s->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* what = argv[1];
  if (strcmp(what, "wait-page") == 0) {
    int seconds = argc > 2 ? atoi(argv[2]) : 30;
    for (int i = 0; i < seconds * 10; ++i) {
      HWND frame = Frame();
      if (frame != nullptr && IsWindowVisible(frame) && VisiblePage(frame) != nullptr) return 0;
      Sleep(100);
    }
    return 1;
  }
  HWND frame = Frame();
  if (frame == nullptr) return 1;
  if (strcmp(what, "close") == 0) return PostMessageW(frame, WM_CLOSE, 0, 0) ? 0 : 1;
  if (argc < 3) return 2;
  int id = atoi(argv[2]);
  if (strcmp(what, "click") == 0) {
    HWND control = GetDlgItem(VisiblePage(frame), id);
    if (control == nullptr || !IsWindowVisible(control) || !IsWindowEnabled(control)) return 1;
    return PostMessageW(control, BM_CLICK, 0, 0) ? 0 : 1;
  }
  if (strcmp(what, "answer") == 0) {
    BoxSearch s = {0, nullptr};
    GetWindowThreadProcessId(frame, &s.process);
    for (int i = 0; i < 50 && s.found == nullptr; ++i) {
      EnumWindows(FindBox, reinterpret_cast<LPARAM>(&s));
      if (s.found == nullptr) Sleep(100);
    }
    HWND button = s.found != nullptr ? GetDlgItem(s.found, id) : nullptr;
    return button != nullptr && PostMessageW(button, BM_CLICK, 0, 0) ? 0 : 1;
  }
  return 2;
}
