// The frame window that hosts the pages, and the program's start.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "frame.h"
#include "install_report.h"
#include "install_worker.h"
#include "navigation.h"
#include "page_host.h"
#include "page_procedures.h"
#include "payload_check.h"
#include "payload_resource.h"
#include "resource_ids.h"
#include "setup_log.h"
#include "setup_modes.h"
#include "setup_profile.h"
#include "system_library.h"
#include "text.h"
#include "wizard_state.h"

namespace {

// 490 x 340 at 96 DPI; the program is DPI-aware, so it scales itself.
constexpr size_t kShutdownReasonUnits = 128;

constexpr int kFrameLeft = 200, kFrameTop = 200, kFrameWidth = 490, kFrameHeight = 340;

// The page control that had the focus when the frame was last deactivated.
HWND gFocusBeforeDeactivation;

LRESULT CALLBACK FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // gWizard.Frame is set only once CreateWindowExW returns.
      gWizard.WelcomePage = CreateDialogParamW(GetModuleHandleW(nullptr),
                                               MAKEINTRESOURCEW(IDD_WELCOME), frame,
                                               WelcomePageProc, 0);
      ShowPage(nullptr, gWizard.WelcomePage);
      return 0;
    case WM_ACTIVATE:
      // The focus belongs on the page, not on the frame, whenever the frame
      // is active again (after a message box, another program, a restore).
      if (LOWORD(wParam) == WA_INACTIVE)
        gFocusBeforeDeactivation = GetFocus();
      else if (HIWORD(wParam) == 0)
        RestorePageFocus(gFocusBeforeDeactivation);
      return 0;
    case WM_CLOSE:
      if (gWizard.RuntimeWaiting) {
        AskToLeaveRuntimeWait(frame);
        return 0;
      }
      // A half-written installation must not be left behind.
      if (gWizard.InstallRunning) return 0;
      // Before the installation, closing is Cancel.
      if (HWND page = ShownPage(); page != nullptr && page != gWizard.FinishPage) {
        ConfirmExit(page);
        return 0;
      }
      break;
    case WM_PAYLOAD_DAMAGED:
      // Found while the user reads the pages: said at once. Once Install
      // has begun, the worker's own wait for the check says it instead.
      if (gWizard.InstallRunning) return 0;
      LogDamagedPayload();
      ShowDamagedPayload(frame);
      EndSetup(kExitNothingInstalled);
      return 0;
    case WM_QUERYENDSESSION:
      // Signing out or shutting down would cut the installation off with
      // no report: refused until it ends (the system may still insist).
      return gWizard.InstallRunning ? FALSE : TRUE;
    case WM_DESTROY:
      // Closed on the finish page, an installation in part still says so;
      // closed before it, nothing was installed.
      EndSetup(gWizard.FinishPage != nullptr ? InstallExitCode(gInstallReport) : kExitCancelled);
      return 0;
  }
  return DefWindowProcW(frame, message, wParam, lParam);
}

int ScaleByDpi(int pixels, int dpi) { return MulDiv(pixels, dpi, 96); }

// Loads SetDefaultDllDirectories where the system has it, so the program
// still starts where it does not. Some libraries the system loads later by
// name on the program's behalf, by a search that does not keep to those
// folders (Wine resolves the theme library's delayed imports from beside the
// program first): loaded here from the system folder, they are found already
// loaded then.
// Where it is missing (Vista, 7 without its update), the empty library
// folder at least takes the current folder out of every search.
void RestrictDllSearch() {
  RestrictLibrarySearch();
  LoadSystemLibrary(L"msimg32.dll");
}

}  // namespace

bool RegisterFrameClass(HINSTANCE instance) {
  WNDCLASSEXW c = {};
  c.cbSize = sizeof c;
  c.style = CS_HREDRAW | CS_VREDRAW;
  c.lpfnWndProc = FrameProc;
  c.hInstance = instance;
  c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  c.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  c.lpszClassName = gSetupProfile.SetupTitle;
  return RegisterClassExW(&c) != 0;
}

HWND CreateFrameWindow(HINSTANCE instance) {
  HDC screen = GetDC(nullptr);
  int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  if (dpi <= 0) dpi = 96;
  return CreateWindowExW(0, gSetupProfile.SetupTitle, gSetupProfile.SetupTitle,
                         WS_OVERLAPPEDWINDOW, kFrameLeft, kFrameTop, ScaleByDpi(kFrameWidth, dpi),
                         ScaleByDpi(kFrameHeight, dpi), nullptr, nullptr, instance, nullptr);
}

void EnableFrameClose(bool enabled) {
  HMENU menu = GetSystemMenu(gWizard.Frame, FALSE);
  if (menu != nullptr)
    EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

// The reason the system shows beside the program when it asks to end a
// session the program refuses. Looked up: Wine's user32 does not have it.
void SetShutdownBlock(bool blocked) {
  typedef BOOL(WINAPI * ReasonCreate)(HWND, LPCWSTR);
  typedef BOOL(WINAPI * ReasonDestroy)(HWND);
  HMODULE user = GetModuleHandleW(L"user32.dll");
  if (blocked) {
    auto create = reinterpret_cast<ReasonCreate>(
        reinterpret_cast<void*>(GetProcAddress(user, "ShutdownBlockReasonCreate")));
    TextUnit reason[kShutdownReasonUnits];
    TextFormatName(reason, L"正在安装 ", gSetupProfile.ProductName, L"，请等待安装完成。");
    if (create != nullptr) create(gWizard.Frame, reason);
  } else {
    auto destroy = reinterpret_cast<ReasonDestroy>(
        reinterpret_cast<void*>(GetProcAddress(user, "ShutdownBlockReasonDestroy")));
    if (destroy != nullptr) destroy(gWizard.Frame);
  }
}

void SetInstallRunning(bool running) {
  gWizard.InstallRunning = running;
  EnableFrameClose(!running);
  SetShutdownBlock(running);
}

namespace {

// The setup from its command line to its end in either mode; the exit code.
int RunSetupModes(HINSTANCE instance) {
  // Often started from a download folder: a library planted beside it must
  // not be loaded with administrator rights.
  RestrictDllSearch();
  bool silent = false;
  int early = TakeCommandLine(&silent);
  if (early >= 0) return early;
  // The payload is checked before the first page (a packed one by its
  // header: decoding it all is the whole-payload check's, on its thread): a
  // damaged one must not let the user walk the wizard for nothing.
  if (CheckedPayload() == nullptr) {
    LogDamagedPayload();
    if (!silent) ShowDamagedPayload(nullptr);
    return kExitNothingInstalled;
  }
  // What needs every byte read (the digest) runs while the user reads.
  StartPayloadCheck(&CheckedPayload()->Embedded);
  if (silent) return RunSilentSetup();
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  // The folder browser and the shell launch need COM on this thread, in an
  // apartment of its own, for the wizard's whole life.
  bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));

  if (!RegisterFrameClass(instance) || (gWizard.Frame = CreateFrameWindow(instance)) == nullptr) {
    MessageBoxW(nullptr, L"无法创建安装程序窗口!", L"提示", MB_OK);
    if (com) CoUninitialize();
    return kExitNothingInstalled;
  }
  ReportPayloadDamageTo(gWizard.Frame);
  ShowWindow(gWizard.Frame, SW_SHOW);
  UpdateWindow(gWizard.Frame);

  MSG message;
  message.wParam = 0;
  while (!gWizard.Ending && GetMessageW(&message, nullptr, 0, 0) > 0) {
    // The dialog manager of the page on screen sees each message first:
    // Tab, Enter, Esc and the access keys act on that page alone.
    HWND page = ShownPage();
    if (page != nullptr && IsDialogMessageW(page, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // Only now, with every page and its rich edit control gone.
  if (gWizard.RichEdit != nullptr) FreeLibrary(gWizard.RichEdit);
  gWizard.RichEdit = nullptr;
  if (com) CoUninitialize();
  return gWizard.Ending ? gWizard.ExitCode : static_cast<int>(message.wParam);
}

}  // namespace

int RunSetup(HINSTANCE instance) {
  int code = RunSetupModes(instance);
  LogEventNumber(L"exit code ", nullptr, nullptr, static_cast<uint32_t>(code));
  return code;
}
