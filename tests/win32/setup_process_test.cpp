// The built setup program as its own process: how it ends.
#include <windows.h>

#include <gtest/gtest.h>

#include "file_system.h"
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

// The whole wizard in the real program, ended by Finish: with the launch
// box ticked the installed program runs afterwards.
class SetupToFinish : public SetupProcess {
 protected:
  void SetUp() override {
    base_ = L"C:\\taviro-finish-" + std::to_wstring(GetCurrentProcessId());
    testutil::RemoveTree(base_);
    CreateDirectoryW(base_.c_str(), nullptr);
    SetupProcess::SetUp();
  }
  void TearDown() override {
    SetupProcess::TearDown();
    testutil::RemoveTree(base_);
  }
  // Presses `id` once the visible page has it.
  void PressWhenThere(int id) {
    for (int i = 0; i < 100; ++i) {
      HWND button = GetDlgItem(VisiblePage(frame_), id);
      if (button != nullptr && IsWindowEnabled(button)) break;
      Sleep(50);
    }
    Press(id);
    Sleep(200);
  }
  void RunToFinishPage() {
    PressWhenThere(IDC_NEXT);
    PressWhenThere(IDC_AGREE);
    PressWhenThere(IDC_NEXT);
    for (int i = 0; i < 100 && GetDlgItem(VisiblePage(frame_), IDC_BROWSE) == nullptr; ++i) Sleep(50);
    std::wstring dir = base_ + L"\\Taviro\\";
    SendMessageW(GetDlgItem(VisiblePage(frame_), IDC_PATH_EDIT), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(dir.c_str()));
    PressWhenThere(IDC_NEXT);
    PressWhenThere(IDC_INSTALL);
    // The runtime notice comes during the installation; then the finish page.
    for (int i = 0; i < 1200 && GetDlgItem(VisiblePage(frame_), IDC_LAUNCH) == nullptr; ++i) {
      Found box = {info_.dwProcessId, nullptr};
      EnumWindows(FindBox, reinterpret_cast<LPARAM>(&box));
      if (box.frame != nullptr) PostMessageW(GetDlgItem(box.frame, IDOK), BM_CLICK, 0, 0);
      Sleep(50);
    }
    ASSERT_NE(GetDlgItem(VisiblePage(frame_), IDC_LAUNCH), nullptr) << "no finish page";
  }
  std::wstring base_;
};

TEST_F(SetupToFinish, FinishWithoutTheLaunchBoxStartsNothing) {
  RunToFinishPage();
  PressWhenThere(IDOK);
  EXPECT_EQ(ExitCode(), 0u);
  Sleep(500);
  EXPECT_EQ(FindProcessByName(L"Quelmar.exe"), -1);
}

TEST_F(SetupToFinish, FinishWithTheLaunchBoxStartsTheInstalledProgram) {
  RunToFinishPage();
  PressWhenThere(IDC_LAUNCH);
  PressWhenThere(IDOK);
  EXPECT_EQ(ExitCode(), 0u);
  int32_t program = -1;
  for (int i = 0; i < 100 && (program = FindProcessByName(L"Quelmar.exe")) == -1; ++i) Sleep(50);
  ASSERT_NE(program, -1) << "the installed program is not running";
  HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(program));
  TerminateProcess(p, 0);
  WaitForSingleObject(p, 5000);
  CloseHandle(p);
}

}  // namespace
