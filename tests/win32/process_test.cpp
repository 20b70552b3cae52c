// FindProcessByName against real processes started by the test.
#include <windows.h>

#include <gtest/gtest.h>

#include "file_system.h"
#include "win32_test_util.h"

namespace {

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
  // A name of its own: other tests of the prefix start the sleeper too.
  wchar_t temp[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
  std::wstring exe = std::wstring(temp) + L"taviro_findme.exe";
  ASSERT_TRUE(CopyFileW(testutil::FromUnixPath(TAVIRO_SLEEPER_EXE).c_str(), exe.c_str(), FALSE));
  {
    testutil::Started sleeper(exe, L"30000");
    ASSERT_TRUE(sleeper.ok);
    EXPECT_EQ(FindWithin(L"taviro_findme.exe", true), static_cast<int32_t>(sleeper.info.dwProcessId));
    for (const wchar_t* other : {L"TAVIRO_FINDME.EXE", L"Taviro_findme.exe", L"taviro_findme",
                                 L"taviro_findme.ex", L"aviro_findme.exe"}) {
      EXPECT_EQ(FindProcessByName(other), -1) << testutil::Narrow(other);
    }
    sleeper.End();
    EXPECT_EQ(FindWithin(L"taviro_findme.exe", false), -1) << "a fresh snapshot per call";
  }
  DeleteFileW(exe.c_str());
}

}  // namespace
