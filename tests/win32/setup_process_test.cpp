// The built setup program as its own process: how it ends.
#include <windows.h>

#include <gtest/gtest.h>

#include "resource_ids.h"
#include "win32_test_util.h"

namespace {

struct Found {
  DWORD process;
  HWND frame;
};

BOOL CALLBACK FindFrame(HWND window, LPARAM param) {
  Found* f = reinterpret_cast<Found*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t title[64] = L"";
  GetWindowTextW(window, title, 64);
  if (process == f->process && IsWindowVisible(window) && wcscmp(title, L"Taviro安装程序") == 0) {
    f->frame = window;
    return FALSE;
  }
  return TRUE;
}

HWND VisiblePage(HWND frame) {
  for (HWND c = GetWindow(frame, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c)) return c;
  return nullptr;
}

BOOL CALLBACK FindBox(HWND window, LPARAM param) {
  Found* f = reinterpret_cast<Found*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == f->process && IsWindowVisible(window) && GetDlgItem(window, 0xFFFF) != nullptr) {
    f->frame = window;
    return FALSE;
  }
  return TRUE;
}

// Polls `find` until it yields a window, for at most ten seconds.
HWND WaitFor(DWORD process, WNDENUMPROC find) {
  for (int i = 0; i < 200; ++i) {
    Found f = {process, nullptr};
    EnumWindows(find, reinterpret_cast<LPARAM>(&f));
    if (f.frame != nullptr) return f.frame;
    Sleep(50);
  }
  return nullptr;
}

class SetupProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    std::wstring exe = testutil::FromUnixPath(TAVIRO_SETUP_EXE);
    std::wstring line = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    ASSERT_TRUE(CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &si, &info_));
    frame_ = WaitFor(info_.dwProcessId, FindFrame);
    ASSERT_NE(frame_, nullptr);
    for (int i = 0; i < 100 && VisiblePage(frame_) == nullptr; ++i) Sleep(50);
  }
  void TearDown() override {
    TerminateProcess(info_.hProcess, 99);
    CloseHandle(info_.hProcess);
    CloseHandle(info_.hThread);
  }
  DWORD ExitCode() {
    EXPECT_EQ(WaitForSingleObject(info_.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 12345;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }
  void Press(int id) {
    HWND button = GetDlgItem(VisiblePage(frame_), id);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(IsWindowEnabled(button));
    PostMessageW(button, BM_CLICK, 0, 0);
  }
  PROCESS_INFORMATION info_{};
  HWND frame_ = nullptr;
};

TEST_F(SetupProcess, CancelAnsweredYesEndsWithZero) {
  Press(IDCANCEL);
  HWND box = WaitFor(info_.dwProcessId, FindBox);
  ASSERT_NE(box, nullptr);
  wchar_t caption[32] = L"";
  GetWindowTextW(box, caption, 32);
  EXPECT_STREQ(caption, L"提示:");
  PostMessageW(GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
  EXPECT_EQ(ExitCode(), 0u);
}

TEST_F(SetupProcess, ClosingTheFrameEndsWithZeroOnAnyPage) {
  Press(IDC_NEXT);  // to the licence page: the rich edit library is loaded
  for (int i = 0; i < 100; ++i) {
    HWND page = VisiblePage(frame_);
    if (page != nullptr && GetDlgItem(page, IDC_AGREE) != nullptr) break;
    Sleep(50);
  }
  ASSERT_NE(GetDlgItem(VisiblePage(frame_), IDC_AGREE), nullptr);
  PostMessageW(frame_, WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitCode(), 0u) << "not a crash on unloading the library";
}

}  // namespace
