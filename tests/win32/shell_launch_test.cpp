// Starting the installed program after Finish: which process starts it.
#include <windows.h>
#include <objbase.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "shell_launch.h"
#include "win32_test_util.h"

namespace {

struct Started {
  DWORD process = 0, parent = 0;
};

// The process of that bare file name, and who started it.
Started FindStarted(const std::wstring& name) {
  Started found;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W e;
  e.dwSize = sizeof e;
  for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e))
    if (name == e.szExeFile) found = {e.th32ProcessID, e.th32ParentProcessID};
  CloseHandle(snap);
  return found;
}

std::wstring ProcessName(DWORD id) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W e;
  e.dwSize = sizeof e;
  std::wstring name;
  for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e))
    if (e.th32ProcessID == id) name = e.szExeFile;
  CloseHandle(snap);
  return name;
}

// With COM on the thread the desktop shell is at hand (Wine always offers
// it): the shell's process, not this one, starts the program (so it does
// not inherit administrator rights), once.
TEST(ShellLaunch, TheDesktopShellStartsTheProgramOnce) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  std::wstring dir = testutil::Scratch(L"launch");
  std::wstring name = L"launched-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
  std::wstring program = dir + L"\\" + name;
  ASSERT_TRUE(CopyFileW(testutil::FromUnixPath(TAVIRO_SLEEPER_EXE).c_str(), program.c_str(), FALSE));

  StartAsSignedInUser(program.c_str());
  Started started;
  for (int i = 0; i < 200 && (started = FindStarted(name)).process == 0; ++i) Sleep(50);
  ASSERT_NE(started.process, 0u) << "the program did not start";
  EXPECT_NE(started.parent, GetCurrentProcessId());
  EXPECT_EQ(testutil::Narrow(ProcessName(started.parent)), "explorer.exe");
  HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, started.process);
  TerminateProcess(p, 0);
  WaitForSingleObject(p, 5000);
  CloseHandle(p);
  EXPECT_EQ(FindStarted(name).process, 0u) << "started twice";
  testutil::RemoveTree(dir);
  CoUninitialize();
}

// Where the desktop shell cannot be reached (here: a thread without COM,
// where no shell object can be had), the program is started directly, by
// this process, once.
TEST(ShellLaunch, WithoutTheDesktopShellTheProgramStartsDirectly) {
  std::wstring dir = testutil::Scratch(L"launch-direct");
  std::wstring name = L"direct-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
  std::wstring program = dir + L"\\" + name;
  ASSERT_TRUE(CopyFileW(testutil::FromUnixPath(TAVIRO_SLEEPER_EXE).c_str(), program.c_str(), FALSE));
  std::thread([&] { StartAsSignedInUser(program.c_str()); }).join();
  Started started;
  for (int i = 0; i < 200 && (started = FindStarted(name)).process == 0; ++i) Sleep(50);
  ASSERT_NE(started.process, 0u) << "the program did not start";
  EXPECT_EQ(started.parent, GetCurrentProcessId());
  HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, started.process);
  TerminateProcess(p, 0);
  WaitForSingleObject(p, 5000);
  CloseHandle(p);
  EXPECT_EQ(FindStarted(name).process, 0u) << "started twice";
  testutil::RemoveTree(dir);
}

}  // namespace
