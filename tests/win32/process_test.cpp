// The process lookups against real processes started by the test.
#include <windows.h>

#include <gtest/gtest.h>

#include "process_lookup.h"
#include "running_programs.h"
#include "win32_test_util.h"

namespace {

// Wine registers a new process's image name, and drops an ended one, a
// moment after CreateProcess and the wait return: poll, with a limit.
int32_t FindWithin(const wchar_t* name, bool present, uint64_t since = 0) {
  int32_t id = -1;
  for (int i = 0; i < 100; ++i) {
    id = FindProcessByNameSince(name, since);
    if ((id != -1) == present) break;
    Sleep(50);
  }
  return id;
}

uint64_t Now() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return static_cast<uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
}

// By the whole name, exactly; created at or after the time asked for (a
// process the runtime installer hands over to), not before it.
TEST(FindProcessByNameSince, MatchesTheWholeNameExactlyAndSeesTheEnd) {
  // A name of its own: other tests of the prefix start the sleeper too.
  wchar_t temp[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
  std::wstring exe = std::wstring(temp) + L"taviro_findme.exe";
  ASSERT_TRUE(CopyFileW(testutil::FromUnixPath(TAVIRO_SLEEPER_EXE).c_str(), exe.c_str(), FALSE));
  {
    const uint64_t before = Now();
    testutil::Started sleeper(exe, L"30000");
    ASSERT_TRUE(sleeper.ok);
    const int32_t id = static_cast<int32_t>(sleeper.info.dwProcessId);
    EXPECT_EQ(FindWithin(L"taviro_findme.exe", true), id);
    EXPECT_EQ(FindProcessByNameSince(L"taviro_findme.exe", before), id);
    const uint64_t kSecond = 10000000;  // FILETIME units
    EXPECT_EQ(FindProcessByNameSince(L"taviro_findme.exe", Now() + kSecond), -1);
    for (const wchar_t* other : {L"TAVIRO_FINDME.EXE", L"Taviro_findme.exe", L"taviro_findme",
                                 L"taviro_findme.ex", L"aviro_findme.exe"}) {
      EXPECT_EQ(FindProcessByNameSince(other, 0), -1) << testutil::Narrow(other);
    }
    sleeper.End();
    EXPECT_EQ(FindWithin(L"taviro_findme.exe", false), -1) << "a fresh snapshot per call";
  }
  DeleteFileW(exe.c_str());
}

// Programs found by their image path: under a folder at any depth, or by
// the file itself, spelt as the installation composes paths (a doubled
// separator, another case); never the caller, never a neighbour folder.
TEST(RunningPrograms, AreFoundByTheirImagePath) {
  std::wstring dir = testutil::Scratch(L"running");
  CreateDirectoryW((dir + L"\\bin").c_str(), nullptr);
  CreateDirectoryW((dir + L"-other").c_str(), nullptr);
  const std::wstring sleeper = testutil::FromUnixPath(TAVIRO_SLEEPER_EXE);
  const std::wstring app = dir + L"\\Vendra.exe", tool = dir + L"\\bin\\Tool.exe",
                     neighbour = dir + L"-other\\Vendra.exe";
  for (const std::wstring& exe : {app, tool, neighbour})
    ASSERT_TRUE(CopyFileW(sleeper.c_str(), exe.c_str(), FALSE)) << testutil::Narrow(exe);
  wchar_t names[kRunningNamesUnits];
  {
    testutil::Started a(app, L"30000"), b(tool, L"30000"), c(neighbour, L"30000");
    ASSERT_TRUE(a.ok && b.ok && c.ok);
    int32_t found = 0;
    for (int i = 0; i < 100 && (found = FindProgramsRunningFrom((dir + L"\\").c_str(), names)) < 2; ++i)
      Sleep(50);
    EXPECT_EQ(found, 2);
    const std::string seen = testutil::Narrow(names);
    EXPECT_TRUE(seen == "Vendra.exe、Tool.exe" || seen == "Tool.exe、Vendra.exe") << seen;
    // The folder without its "\", in upper case, with a doubled separator.
    std::wstring upper = dir;
    for (wchar_t& ch : upper) ch = towupper(ch);
    EXPECT_EQ(FindProgramsRunningFrom(upper.c_str(), names), 2);
    EXPECT_EQ(FindProgramsRunningFrom((dir + L"\\bin\\").c_str(), names), 1);
    EXPECT_EQ(testutil::Narrow(names), "Tool.exe");

    EXPECT_EQ(FindProgramsRunningFile((dir + L"\\\\Vendra.exe").c_str(), names), 1);
    EXPECT_EQ(testutil::Narrow(names), "Vendra.exe");
    EXPECT_EQ(FindProgramsRunningFile((dir + L"\\Vendra.ex").c_str(), names), 0);
    EXPECT_EQ(FindProgramsRunningFile((dir + L"\\bin").c_str(), names), 0);

    // The caller is never named: a setup program started from the folder
    // it installs into does not wait for itself. Run from the folder, the
    // check sees the two programs there, not itself.
    const std::wstring check = dir + L"\\check.exe";
    ASSERT_TRUE(CopyFileW(testutil::FromUnixPath(TAVIRO_RUNNING_CHECK_EXE).c_str(), check.c_str(),
                          FALSE));
    testutil::Started counting(check);
    ASSERT_TRUE(counting.Wait(30000));
    EXPECT_EQ(counting.ExitCode(), 2u);
    a.End();
    b.End();
    c.End();
  }
  for (int i = 0; i < 100 && FindProgramsRunningFrom(dir.c_str(), names) > 0; ++i) Sleep(50);
  EXPECT_EQ(FindProgramsRunningFrom(dir.c_str(), names), 0);
  EXPECT_EQ(names[0], 0);
  testutil::RemoveTree(dir);
  testutil::RemoveTree(dir + L"-other");
}

}  // namespace
