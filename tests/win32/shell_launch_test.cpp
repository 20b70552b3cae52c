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

// Each route starts the program once; the desktop shell's route has the
// shell's process, not this one, start it (so it would not inherit
// administrator rights), the direct one this process.
TEST(ShellLaunch, TheProgramStartsOnceAndTheRouteSaysWhoStartedIt) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  std::wstring dir = testutil::Scratch(L"launch");
  std::wstring name = L"launched-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
  std::wstring program = dir + L"\\" + name;
  ASSERT_TRUE(CopyFileW(testutil::FromUnixPath(TAVIRO_SLEEPER_EXE).c_str(), program.c_str(), FALSE));

  LaunchRoute route = StartAsSignedInUser(program.c_str());
  Started started;
  for (int i = 0; i < 200 && (started = FindStarted(name)).process == 0; ++i) Sleep(50);
  ASSERT_NE(started.process, 0u) << "the program did not start";
  std::wstring parent = ProcessName(started.parent);
  printf("route: %s; started by %s\n",
         route == kLaunchedByDesktopShell ? "the desktop shell" : "this process",
         testutil::Narrow(parent).c_str());
  if (route == kLaunchedByDesktopShell) {
    EXPECT_NE(started.parent, GetCurrentProcessId());
    EXPECT_EQ(testutil::Narrow(parent), "explorer.exe");
  } else {
    EXPECT_EQ(started.parent, GetCurrentProcessId());
  }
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
  LaunchRoute route = kLaunchedByDesktopShell;
  std::thread([&] { route = StartAsSignedInUser(program.c_str()); }).join();
  EXPECT_EQ(route, kLaunchedDirectly);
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
