// Stand-in for the runtime installer: shows a small window for about two
// seconds and exits 0, as a quick installer would; with "/q" (a silent
// installation's) it shows nothing.
#include <windows.h>
#include <wchar.h>

namespace {

const wchar_t kClass[] = L"TaviroDemoRuntime";

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) DestroyWindow(window);
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int show) {
  if (wcsstr(arguments, L"/q") != nullptr) show = SW_HIDE;
  WNDCLASSW c = {};
  c.lpfnWndProc = Proc;
  c.hInstance = instance;
  c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  c.lpszClassName = kClass;
  RegisterClassW(&c);
  HWND window = CreateWindowExW(0, kClass, L"运行库安装", WS_CAPTION | WS_POPUP, 300, 300, 300, 100,
                                nullptr, nullptr, instance, nullptr);
  CreateWindowExW(0, L"STATIC", L"正在安装运行库...", WS_CHILD | WS_VISIBLE, 16, 24, 260, 24,
                  window, nullptr, instance, nullptr);
  ShowWindow(window, show);
  SetTimer(window, 1, 2000, nullptr);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  return 0;
}
