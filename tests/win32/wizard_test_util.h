// Driving the real wizard in-process: message boxes answered from a second
// thread, as a user would, and recorded.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win32_test_util.h"

namespace testutil {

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
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t cls[16] = L"";
    GetClassNameW(window, cls, 16);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window) || wcscmp(cls, L"#32770") != 0 ||
        GetDlgItem(window, 0xFFFF) == nullptr || window == me->last_)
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
