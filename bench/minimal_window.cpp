// The start-up reference: a Win32 program that shows one window.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  HWND w = CreateWindowExW(0, L"STATIC", L"minimal", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 200,
                           490, 340, nullptr, nullptr, instance, nullptr);
  UpdateWindow(w);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  return 0;
}
