// Entry point of the setup program.
#include <windows.h>

#include "payload_resource.h"
#include "setup_profile.h"

namespace {

// Checks the installation data before any window exists, then shows a frame window and pumps its
// messages. A failed check ends the program with 1 after a message box. Otherwise destroying the
// frame posts the quit message, which ends the loop and returns 0.
LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  PayloadContainer payload;
  // The check runs only if opening succeeded; the close below runs either way, before the result
  // is acted on.
  bool payloadOk = OpenPayloadContainer(&payload) && CheckPayloadContainer(payload, nullptr);
  ClosePayloadContainer(&payload);
  if (!payloadOk) {
    MessageBoxW(nullptr, L"安装数据已损坏，无法继续安装!", L"提示", MB_OK);
    return 1;
  }

  WNDCLASSW frameClass = {};
  frameClass.lpfnWndProc = FrameProc;
  frameClass.hInstance = instance;
  frameClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  frameClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  frameClass.lpszClassName = gSetupProfile.SetupTitle;
  RegisterClassW(&frameClass);
  HWND frame = CreateWindowExW(0, gSetupProfile.SetupTitle, gSetupProfile.SetupTitle,
                               WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 200,
                               200, 490, 340, nullptr, nullptr, instance, nullptr);
  ShowWindow(frame, show);
  UpdateWindow(frame);

  MSG message;
  // Comparing with 0 stops the loop on WM_QUIT (0) and also on an error (-1).
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
