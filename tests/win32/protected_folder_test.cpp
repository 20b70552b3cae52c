// Folders made with an access list of their own: the descriptor the program
// builds, read back in SDDL form at the creation itself, since Wine keeps
// an access list of its own making (from the Unix mode bits) instead.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "private_folder.h"
#include "protected_folder.h"
#include "win32_test_util.h"

using testutil::Exists;
using testutil::Narrow;

namespace {

struct Creation {
  std::wstring path, sddl;
  bool inheritHandle;
};
std::vector<Creation> gCreations;

int __stdcall RecordingCreation(const wchar_t* path, void* securityAttributes) {
  auto* attributes = static_cast<SECURITY_ATTRIBUTES*>(securityAttributes);
  wchar_t* text = nullptr;
  if (attributes == nullptr || attributes->lpSecurityDescriptor == nullptr ||
      !ConvertSecurityDescriptorToStringSecurityDescriptorW(
          attributes->lpSecurityDescriptor, SDDL_REVISION_1,
          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
          &text, nullptr)) {
    gCreations.push_back({path, L"<no descriptor>", false});
  } else {
    gCreations.push_back({path, text, attributes->bInheritHandle != FALSE});
    LocalFree(text);
  }
  return CreateDirectoryW(path, attributes);
}

class ProtectedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    gCreations.clear();
    gFolderCreation = RecordingCreation;
    base_ = testutil::Scratch(L"protected");
  }
  void TearDown() override {
    gFolderCreation = kSystemCreation;
    testutil::RemoveTree(base_);
  }
  static inline const FolderCreation kSystemCreation = gFolderCreation;
  std::wstring base_;
};

// Administrators and SYSTEM full control, the signed-in user read and
// execute, for the folder and everything made in it; nothing inherited.
const char kPrivateSddl[] = "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;GXGR;;;IU)";
// The same with Users for the signed-in user, as Program Files has it.
const char kInstallSddl[] = "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;GXGR;;;BU)";

// The private folder: one, under the temporary folder, of a name nobody
// can guess, made with its access list, and gone with what it holds.
TEST_F(ProtectedFolder, ThePrivateFolderIsMadeOnceWithItsAccessListAndRemoved) {
  uint32_t error = 12345;
  const wchar_t* made = PrivateRunFolder(&error);
  ASSERT_NE(made, nullptr) << error;
  EXPECT_EQ(error, 0u);
  const std::wstring folder = made;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring expectedStart = std::wstring(temp) + L"taviro-";
  ASSERT_EQ(folder.size(), expectedStart.size() + 32 + 1) << Narrow(folder);
  EXPECT_EQ(folder.substr(0, expectedStart.size()), expectedStart);
  EXPECT_EQ(folder.substr(expectedStart.size() + 32), L"\\");
  EXPECT_EQ(folder.substr(expectedStart.size(), 32).find_first_not_of(L"0123456789abcdefghijklmnopqrstuv"),
            std::wstring::npos)
      << Narrow(folder);
  EXPECT_EQ(PrivateRunFolder(&error), made) << "made twice";

  ASSERT_EQ(gCreations.size(), 1u);
  EXPECT_EQ(gCreations[0].path + L"\\", folder);
  EXPECT_EQ(Narrow(gCreations[0].sddl), kPrivateSddl);
  EXPECT_FALSE(gCreations[0].inheritHandle);

  ASSERT_TRUE(testutil::WriteFile(folder + L"a.exe", "MZ"));
  ASSERT_TRUE(testutil::WriteFile(folder + L"b.manifest", "<x/>"));
  SetFileAttributesW((folder + L"b.manifest").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
  RemovePrivateRunFolder();
  EXPECT_FALSE(Exists(folder)) << Narrow(folder);
}

// The installation folder gets its access list when the setup makes it;
// the folders above it are made as any other, and one that was there
// before is left as it is.
TEST_F(ProtectedFolder, TheInstallationFolderIsProtectedWhenTheSetupMakesIt) {
  const std::wstring dir = base_ + L"\\Apps\\Taviro\\";
  EXPECT_TRUE(EnsureInstallFolder(dir.c_str()));
  EXPECT_TRUE(Exists(base_ + L"\\Apps\\Taviro"));
  ASSERT_EQ(gCreations.size(), 1u) << "the folders above it are made with a list of their own";
  EXPECT_EQ(gCreations[0].path, base_ + L"\\Apps\\Taviro");
  EXPECT_EQ(Narrow(gCreations[0].sddl), kInstallSddl);

  gCreations.clear();
  EXPECT_TRUE(EnsureInstallFolder(dir.c_str()));
  EXPECT_TRUE(EnsureInstallFolder((base_ + L"\\Apps\\Taviro").c_str()));
  EXPECT_EQ(gCreations.size(), 0u) << "an existing folder was made again";
}

}  // namespace
