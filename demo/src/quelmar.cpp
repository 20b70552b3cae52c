// The demo product's main program: shows the product's name and the command
// line it was started with, so that a URL opened through the scheme shows.
#include <windows.h>

namespace {

const wchar_t kClass[] = L"TaviroDemoProgram";

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  WNDCLASSW c = {};
  c.lpfnWndProc = Proc;
  c.hInstance = instance;
  c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  c.lpszClassName = kClass;
  RegisterClassW(&c);
  HWND window = CreateWindowExW(0, kClass, L"Taviro", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 520, 200, nullptr, nullptr, instance, nullptr);
  CreateWindowExW(0, L"STATIC", L"Taviro 演示程序", WS_CHILD | WS_VISIBLE, 16, 16, 480, 24, window,
                  reinterpret_cast<HMENU>(100), instance, nullptr);
  // The whole command line, URL included, as the program received it.
  CreateWindowExW(0, L"STATIC", GetCommandLineW(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 16, 48, 480,
                  100, window, reinterpret_cast<HMENU>(101), instance, nullptr);
  ShowWindow(window, show);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}
