// Driving the real wizard in-process: message boxes answered from a second
// thread, as a user would, and recorded.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <commctrl.h>
#include <shlobj.h>

#include "frame.h"
#include "integration.h"
#include "setup_profile.h"
#include "win32_test_util.h"
#include "wizard_state.h"

namespace testutil {

// A visible dialog window (message box, folder browser) of this process.
inline bool IsOwnVisibleDialog(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t cls[16] = L"";
  GetClassNameW(window, cls, 16);
  return process == GetCurrentProcessId() && IsWindowVisible(window) && wcscmp(cls, L"#32770") == 0;
}

// Answers every message box of this process with `answer` and keeps
// caption and text of each.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(int answer) : answer_(answer), thread_([this] { Loop(); }) {}
  ~BoxAnswerer() {
    stop_ = true;
    thread_.join();
  }
  void SetAnswer(int answer) { answer_ = answer; }
  std::vector<std::string> Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  static BOOL CALLBACK Each(HWND window, LPARAM self) {
    auto* me = reinterpret_cast<BoxAnswerer*>(self);
    if (!IsOwnVisibleDialog(window) || GetDlgItem(window, 0xFFFF) == nullptr || window == me->last_)
      return TRUE;
    wchar_t caption[256] = L"", text[512] = L"";
    GetWindowTextW(window, caption, 256);
    GetDlgItemTextW(window, 0xFFFF, text, 512);
    {
      std::lock_guard<std::mutex> lock(me->mutex_);
      me->seen_.push_back(Narrow(caption) + "|" + Narrow(text));
    }
    me->last_ = window;
    int id = me->answer_.load();
    if (GetDlgItem(window, id) == nullptr) id = IDOK;  // a box with OK alone
    PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(id), 0);
    return TRUE;
  }
  void Loop() {
    while (!stop_) {
      EnumWindows(Each, reinterpret_cast<LPARAM>(this));
      if (last_ != nullptr && !IsWindow(last_)) last_ = nullptr;
      Sleep(20);
    }
  }
  std::atomic<int> answer_;
  std::atomic<bool> stop_{false};
  HWND last_ = nullptr;
  std::mutex mutex_;
  std::vector<std::string> seen_;
  std::thread thread_;
};

// Lets posted and sent messages reach the windows of this thread.
inline void Pump(DWORD ms = 50) {
  DWORD end = GetTickCount() + ms;
  MSG m;
  do {
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) continue;  // a destroyed frame's; not ours to act on
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    Sleep(5);
  } while (GetTickCount() < end);
}

// Presses a button the way a user's click does, once it is visible and
// enabled.
inline bool Click(HWND page, int id) {
  HWND button = GetDlgItem(page, id);
  if (button == nullptr || !IsWindowVisible(button) || !IsWindowEnabled(button)) return false;
  SendMessageW(button, BM_CLICK, 0, 0);
  Pump();
  return true;
}

}  // namespace testutil

namespace testutil {

// Answers the next folder browser of this process: selects `path` and
// presses OK, or presses Cancel when `path` is empty. The browser under
// Wine may ignore a selection or land beside it, so when `caret` is given
// the selection is repeated until the tree's caret item reads `caret`.
// kBrowserRoot selects the tree's root item itself.
const wchar_t kBrowserRoot[] = L"<root>";

class BrowserAnswerer {
 public:
  explicit BrowserAnswerer(std::wstring path, std::wstring caret = L"")
      : path_(std::move(path)), caret_(std::move(caret)), thread_([this] { Loop(); }) {}
  ~BrowserAnswerer() {
    stop_ = true;
    thread_.join();
  }
  bool Answered() const { return answered_; }
  bool Matched() const { return matched_; }

 private:
  static BOOL CALLBACK Each(HWND window, LPARAM self) {
    auto* me = reinterpret_cast<BrowserAnswerer*>(self);
    if (!IsOwnVisibleDialog(window) || FindWindowExW(window, nullptr, L"SysTreeView32", nullptr) == nullptr)
      return TRUE;
    me->browser_ = window;
    return FALSE;
  }
  void Loop() {
    while (!stop_ && !answered_) {
      browser_ = nullptr;
      EnumWindows(Each, reinterpret_cast<LPARAM>(this));
      if (browser_ != nullptr) {
        if (path_.empty()) {
          PostMessageW(browser_, WM_COMMAND, IDCANCEL, 0);
        } else {
          HWND tree = FindWindowExW(browser_, nullptr, L"SysTreeView32", nullptr);
          // The tree fills itself after the browser shows; a selection
          // made before that is lost.
          for (int i = 0; i < 100 && TreeView_GetRoot(tree) == nullptr; ++i) Sleep(50);
          Sleep(200);
          // Under load the tree expands slowly: keep selecting, for at most
          // 15 s; a selection that never lands is cancelled, not taken.
          DWORD end = GetTickCount() + 15000;
          for (int i = 0; !matched_ && static_cast<LONG>(GetTickCount() - end) < 0; ++i) {
            if (path_ == kBrowserRoot) {
              HTREEITEM root = TreeView_GetRoot(tree);
              SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
            } else {
              SendMessageW(browser_, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(path_.c_str()));
            }
            Sleep(200);
            matched_ = i > 0 && (caret_.empty() || CaretText(tree) == caret_);
          }
          PostMessageW(browser_, WM_COMMAND, matched_ ? IDOK : IDCANCEL, 0);
        }
        answered_ = true;
      }
      Sleep(20);
    }
  }
  static std::wstring CaretText(HWND tree) {
    wchar_t text[MAX_PATH] = L"";
    TVITEMW item{};
    item.mask = TVIF_TEXT;
    item.hItem = TreeView_GetSelection(tree);
    item.pszText = text;
    item.cchTextMax = MAX_PATH;
    if (item.hItem == nullptr || !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
      return L"";
    return text;
  }
  std::wstring path_, caret_;
  std::atomic<bool> stop_{false}, answered_{false}, matched_{false};
  HWND browser_ = nullptr;
  std::thread thread_;
};

// The wizard's frame for one test, torn down after it.
struct FrameForTest {
  FrameForTest() {
    static bool registered = RegisterFrameClass(GetModuleHandleW(nullptr));
    (void)registered;
    gWizard = WizardState{};
    ResetInstallState(&gInstallState, gSetupProfile);
    // A machine without an earlier installation, whose folder and group
    // the pages would propose (an installation by an earlier test leaves
    // its uninstall entry).
    wchar_t earlier[kUninstallKeyUnits];
    if (UninstallEntryKey(earlier)) RegDeleteTreeW(HKEY_LOCAL_MACHINE, earlier);
    testutil::ForgetUrlScheme();
    gWizard.Frame = CreateFrameWindow(GetModuleHandleW(nullptr));
    ShowWindow(gWizard.Frame, SW_SHOW);
    UpdateWindow(gWizard.Frame);
    Pump();
  }
  ~FrameForTest() {
    SetInstallRunning(false);
    if (IsWindow(gWizard.Frame)) DestroyWindow(gWizard.Frame);
    Pump();
    if (gWizard.RichEdit != nullptr) FreeLibrary(gWizard.RichEdit);
    gWizard = WizardState{};
  }
};

inline HWND VisiblePage() {
  for (HWND page : {gWizard.WelcomePage, gWizard.LicencePage, gWizard.FolderPage,
                    gWizard.ShortcutPage, gWizard.ProgressPage, gWizard.FinishPage})
    if (page != nullptr && IsWindowVisible(page)) return page;
  return nullptr;
}

inline std::wstring Text(HWND page, int id) {
  wchar_t text[1024] = L"";
  GetDlgItemTextW(page, id, text, 1024);
  return text;
}

inline void SetText(HWND page, int id, const std::wstring& text) {
  SendMessageW(GetDlgItem(page, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace testutil
