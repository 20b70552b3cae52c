// FindProcessByName against real processes started by the test.
#include <windows.h>

#include <gtest/gtest.h>

#include "file_system.h"
#include "win32_test_util.h"

namespace {

struct Started {
  PROCESS_INFORMATION info{};
  explicit Started(const std::wstring& exe) {
    std::wstring line = L"\"" + exe + L"\" 30000";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    ok = CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &info) != 0;
  }
  void End() {
    TerminateProcess(info.hProcess, 0);
    WaitForSingleObject(info.hProcess, 10000);
  }
  ~Started() {
    End();
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
  bool ok = false;
};

// Wine registers a new process's image name, and drops an ended one, a
// moment after CreateProcess and the wait return: poll, with a limit.
int32_t FindWithin(const wchar_t* name, bool present) {
  int32_t id = -1;
  for (int i = 0; i < 100; ++i) {
    id = FindProcessByName(name);
    if ((id != -1) == present) break;
    Sleep(50);
  }
  return id;
}

TEST(FindProcessByName, MatchesTheWholeNameExactlyAndSeesTheEnd) {
  Started sleeper(testutil::FromUnixPath(TAVIRO_SLEEPER_EXE));
  ASSERT_TRUE(sleeper.ok);
  EXPECT_EQ(FindWithin(L"taviro_sleeper.exe", true), static_cast<int32_t>(sleeper.info.dwProcessId));
  for (const wchar_t* other : {L"TAVIRO_SLEEPER.EXE", L"Taviro_sleeper.exe", L"taviro_sleeper",
                               L"taviro_sleeper.ex", L"aviro_sleeper.exe"}) {
    EXPECT_EQ(FindProcessByName(other), -1) << testutil::Narrow(other);
  }
  sleeper.End();
  EXPECT_EQ(FindWithin(L"taviro_sleeper.exe", false), -1) << "a fresh snapshot per call";
}

}  // namespace
