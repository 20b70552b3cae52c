// The library search the setup program and the uninstaller restrict at
// their start, by the way a system without SetDefaultDllDirectories takes.
#include <windows.h>

#include <gtest/gtest.h>

#include "system_library.h"
#include "win32_test_util.h"

namespace {

// A library planted in the current folder, found by a search by name until
// the search is restricted without SetDefaultDllDirectories; the loads from
// the system folder still work.
TEST(SystemLibrary, WithoutDefaultDirectoriesTheCurrentFolderLeavesTheSearch) {
  const std::wstring plant = testutil::Scratch(L"cwd-plant");
  ASSERT_TRUE(testutil::Plant(plant, L"taviro_planted.dll"));
  wchar_t was[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, was), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(plant.c_str()));

  // The marker library refuses to stay: its marker tells that it was loaded.
  const std::wstring marker = plant + L"\\taviro_planted.dll.loaded";
  EXPECT_EQ(LoadLibraryW(L"taviro_planted.dll"), nullptr);
  EXPECT_TRUE(testutil::Exists(marker)) << "the current folder was not searched to begin with";
  DeleteFileW(marker.c_str());

  RestrictLibrarySearchWith(nullptr);
  EXPECT_EQ(LoadLibraryW(L"taviro_planted.dll"), nullptr);
  EXPECT_FALSE(testutil::Exists(marker)) << "loaded from the current folder";
  for (HMODULE system : {LoadSystemLibrary(L"version.dll"), LoadLibraryW(L"version.dll")}) {
    EXPECT_NE(system, nullptr);
    if (system != nullptr) FreeLibrary(system);
  }

  SetDllDirectoryW(nullptr);  // the search as it was, for the tests after
  SetCurrentDirectoryW(was);
  testutil::RemoveTree(plant);
}

}  // namespace
