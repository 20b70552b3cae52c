// Opening a program through the desktop shell's own ShellExecute: the shell
// process starts it, with the signed-in user's rights.
#include "shell_launch.h"

#include <windows.h>
#include <exdisp.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

namespace {

// Releases a COM interface when it goes out of scope.
template <typename T>
struct ComRef {
  T* p = nullptr;
  ~ComRef() {
    if (p != nullptr) p->Release();
  }
  void** out() { return reinterpret_cast<void**>(&p); }
};

// The Shell object of the desktop window's view: the desktop's shell window,
// its browser, the active view, the view's background object, its
// application.
bool FindDesktopShell(IShellDispatch2** shell) {
  ComRef<IShellWindows> windows;
  if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                              windows.out())))
    return false;
  VARIANT none;
  VariantInit(&none);
  long window = 0;
  ComRef<IDispatch> desktop;
  if (windows.p->FindWindowSW(&none, &none, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, &desktop.p) != S_OK ||
      desktop.p == nullptr)
    return false;
  ComRef<IServiceProvider> services;
  ComRef<IShellBrowser> browser;
  ComRef<IShellView> view;
  ComRef<IDispatch> background;
  ComRef<IShellFolderViewDual> folderView;
  ComRef<IDispatch> application;
  return SUCCEEDED(desktop.p->QueryInterface(IID_IServiceProvider, services.out())) &&
         SUCCEEDED(services.p->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.out())) &&
         SUCCEEDED(browser.p->QueryActiveShellView(&view.p)) && view.p != nullptr &&
         SUCCEEDED(view.p->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.out())) &&
         SUCCEEDED(background.p->QueryInterface(IID_IShellFolderViewDual, folderView.out())) &&
         SUCCEEDED(folderView.p->get_Application(&application.p)) && application.p != nullptr &&
         SUCCEEDED(application.p->QueryInterface(IID_IShellDispatch2, reinterpret_cast<void**>(shell)));
}

// A string VARIANT of `text`; an empty one for no text, which the shell
// reads as "not given".
VARIANT StringVariant(const wchar_t* text) {
  VARIANT v;
  VariantInit(&v);
  if (text != nullptr && text[0] != 0 && (v.bstrVal = SysAllocString(text)) != nullptr) v.vt = VT_BSTR;
  return v;
}

}  // namespace

bool OpenThroughDesktopShell(const wchar_t* program, const wchar_t* folder) {
  IShellDispatch2* shell = nullptr;
  if (!FindDesktopShell(&shell)) return false;
  BSTR file = SysAllocString(program);
  VARIANT arguments, directory = StringVariant(folder), verb = StringVariant(L"open"), show;
  VariantInit(&arguments);
  VariantInit(&show);
  show.vt = VT_I4;
  show.lVal = SW_SHOWNORMAL;
  HRESULT result = file != nullptr ? shell->ShellExecute(file, arguments, directory, verb, show) : E_OUTOFMEMORY;
  SysFreeString(file);
  VariantClear(&directory);
  VariantClear(&verb);
  shell->Release();
  return SUCCEEDED(result);
}

void StartAsSignedInUser(const wchar_t* program) {
  // The shell's process has a current folder of its own: give it ours, as
  // the direct start keeps it. A folder too long to hold is left out.
  wchar_t folder[MAX_PATH];
  DWORD n = GetCurrentDirectoryW(MAX_PATH, folder);
  if (n == 0 || n >= MAX_PATH) folder[0] = 0;
  if (!OpenThroughDesktopShell(program, folder))
    ShellExecuteW(nullptr, L"open", program, nullptr, nullptr, SW_SHOWNORMAL);
}
