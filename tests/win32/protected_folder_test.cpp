// Folders made with an access list of their own: the descriptor the program
// builds, read back in SDDL form at the creation itself, since Wine keeps
// an access list of its own making (from the Unix mode bits) instead.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folder_rights.h"
#include "object_owner.h"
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

uint32_t Write(PrivateFolder* folder, const wchar_t* name, const std::string& data) {
  InMemory bytes = {data.data(), static_cast<uint32_t>(data.size())};
  return WritePrivateFile(folder, name, ContentsInMemory(&bytes), bytes.Size);
}

// The private folder: one, under the system's temporary folder (the setup
// runs elevated, as Wine's processes do), of a name nobody can guess, made
// with its access list and held, as is each file written into it, so that
// neither can be renamed or replaced; removed by those handles, with what
// was written into it and nothing else.
TEST_F(ProtectedFolder, ThePrivateFolderIsHeldWithWhatIsWrittenAndRemovedByHandle) {
  uint32_t error = 12345;
  PrivateFolder* made = PrivateRunFolder(&error);
  ASSERT_NE(made, nullptr) << error;
  EXPECT_EQ(error, 0u);
  const std::wstring folder = made->Path;
  wchar_t windows[MAX_PATH];
  GetSystemWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring expectedStart = std::wstring(windows) + L"\\Temp\\taviro-";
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

  ASSERT_EQ(Write(made, L"a.exe", "MZ"), 0u);
  ASSERT_EQ(Write(made, L"b.manifest", "<x/>"), 0u);
  EXPECT_EQ(Write(made, L"a.exe", "again"), static_cast<uint32_t>(ERROR_FILE_EXISTS));
  EXPECT_EQ(testutil::ReadAll(folder + L"a.exe"), "MZ") << "read as it is held";
  // Neither the folder nor a file in it can be renamed, written or deleted.
  const std::wstring away = folder.substr(0, folder.size() - 1) + L"-away";
  EXPECT_FALSE(MoveFileW(folder.substr(0, folder.size() - 1).c_str(), away.c_str()));
  EXPECT_FALSE(MoveFileW((folder + L"a.exe").c_str(), (folder + L"c.exe").c_str()));
  EXPECT_FALSE(DeleteFileW((folder + L"a.exe").c_str()));
  HANDLE writer = CreateFileW((folder + L"a.exe").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);

  // What someone else put there stays, and keeps the folder.
  ASSERT_TRUE(testutil::WriteFile(folder + L"planted.txt", "theirs"));
  RemovePrivateRunFolder();
  EXPECT_FALSE(Exists(folder + L"a.exe"));
  EXPECT_FALSE(Exists(folder + L"b.manifest"));
  EXPECT_EQ(testutil::ReadAll(folder + L"planted.txt"), "theirs");
  DeleteFileW((folder + L"planted.txt").c_str());
  RemoveDirectoryW(folder.c_str());
}

// Removal by handle reaches only the file written: one put in its place
// under its name, after the hold ended, is another's and stays.
TEST_F(ProtectedFolder, AFileSwappedInUnderAWrittenNameIsNotDeleted) {
  PrivateFolder folder;
  ASSERT_EQ(MakePrivateFolder(&folder, L"taviro-test-"), 0u);
  const std::wstring path = std::wstring(folder.Path) + L"run.exe";
  ASSERT_EQ(Write(&folder, L"run.exe", "ours"), 0u);
  CloseHandle(folder.Files[0].Held);  // as if the hold had been broken
  folder.Files[0].Held = INVALID_HANDLE_VALUE;
  ASSERT_TRUE(MoveFileW(path.c_str(), (path + L".moved").c_str()));
  ASSERT_TRUE(testutil::WriteFile(path, "theirs"));
  RemovePrivateFolder(&folder);
  EXPECT_EQ(testutil::ReadAll(path), "theirs");
  DeleteFileW(path.c_str());
  DeleteFileW((path + L".moved").c_str());
  RemoveDirectoryW(path.substr(0, path.rfind(L'\\')).c_str());
}

// The installation folder and every folder the setup makes on the way to
// it get its access list: the shallowest one made is what a user would
// otherwise rename and rebuild. A folder that was there before is left as
// it is; one that turns up made by someone else while the setup makes its
// own is refused.
TEST_F(ProtectedFolder, EveryFolderTheSetupMakesForTheInstallationIsProtected) {
  const std::wstring dir = base_ + L"\\Apps\\Taviro\\";
  EXPECT_TRUE(EnsureInstallFolder(dir.c_str()));
  EXPECT_TRUE(Exists(base_ + L"\\Apps\\Taviro"));
  ASSERT_EQ(gCreations.size(), 2u);
  EXPECT_EQ(gCreations[0].path, base_ + L"\\Apps") << "the shallowest first";
  EXPECT_EQ(gCreations[1].path, base_ + L"\\Apps\\Taviro");
  for (const Creation& c : gCreations) EXPECT_EQ(Narrow(c.sddl), kInstallSddl) << Narrow(c.path);

  gCreations.clear();
  EXPECT_TRUE(EnsureInstallFolder(dir.c_str()));
  EXPECT_TRUE(EnsureInstallFolder((base_ + L"\\Apps\\Taviro").c_str()));
  EXPECT_EQ(gCreations.size(), 0u) << "an existing folder was made again";
}

int __stdcall PlantedFirst(const wchar_t* path, void* securityAttributes) {
  CreateDirectoryW(path, nullptr);  // someone else's, a moment before
  return RecordingCreation(path, securityAttributes);
}

TEST_F(ProtectedFolder, AFolderMadeMeanwhileBySomeoneElseIsRefused) {
  gFolderCreation = PlantedFirst;
  EXPECT_FALSE(EnsureInstallFolder((base_ + L"\\Tools\\Taviro\\").c_str()));
  ASSERT_EQ(gCreations.size(), 1u) << "went on below a folder not its own";
  EXPECT_FALSE(Exists(base_ + L"\\Tools\\Taviro"));
}

// Descriptors as SDDL: Wine keeps none as set, so the decision is tested
// on the lists a real system holds.
PSECURITY_DESCRIPTOR Descriptor(const char* sddl) {
  PSECURITY_DESCRIPTOR d = nullptr;
  std::wstring wide(sddl, sddl + strlen(sddl));
  EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(wide.c_str(), SDDL_REVISION_1, &d,
                                                                   nullptr))
      << sddl;
  return d;
}

TEST(FolderRights, StandardUsersWhoMayChangeAFolderRefuseIt) {
  struct Case {
    const char* sddl;
    bool usedAsIs, parentOfNew;  // users may change it, for each use
  } const cases[] = {
      // The setup's own lists, and Program Files as Windows has it.
      {"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;GRGX;;;BU)", false, false},
      {"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;GRGX;;;IU)", false, false},
      {"D:PAI(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)"
       "(A;OICIIO;GA;;;CO)(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)"
       "(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)",
       false, false},
      // A drive's root: Authenticated Users may add folders, and change
      // what is made below (entries that do not apply to the root itself).
      {"D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;CI;LC;;;AU)"
       "(A;OICIIO;SDGXGWGR;;;AU)",
       true, false},
      // Users may write, add files, delete, or change the list.
      {"D:(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)", true, true},
      {"D:(A;OICI;FA;;;BA)(A;OICI;FW;;;AU)", true, true},
      {"D:(A;;0x2;;;IU)", true, true},
      {"D:(A;;SD;;;BU)", true, true},
      {"D:(A;;WD;;;WD)", true, true},
      {"D:(A;;GA;;;AU)", true, true},
      {"D:(A;;0x40;;;BU)", true, true},  // delete what is in it
      // Wine's folder of mode 777 and of mode 755.
      {"O:S-1-5-21-0-0-0-1000D:(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-21-0-0-0-1000)(A;OICI;0x1301ff;;;WD)",
       true, true},
      {"O:S-1-5-21-0-0-0-1000D:(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-21-0-0-0-1000)(A;OICI;0x1200a9;;;WD)",
       false, false},
      // One user of their own, or a right denied: no group of all users.
      {"D:(A;OICI;FA;;;S-1-5-21-1-2-3-1001)(A;OICI;FA;;;BA)", false, false},
      {"D:(D;;FA;;;BU)", false, false},
      // No list at all: anyone may.
      {"O:BA", true, true},
  };
  for (const Case& c : cases) {
    PSECURITY_DESCRIPTOR d = Descriptor(c.sddl);
    EXPECT_EQ(UsersMayChange(d, kFolderUsedAsIs), c.usedAsIs) << c.sddl;
    EXPECT_EQ(UsersMayChange(d, kFolderParentOfNew), c.parentOfNew) << c.sddl;
    LocalFree(d);
  }
  SECURITY_DESCRIPTOR nullList;  // present, but null: anyone may do anything
  ASSERT_TRUE(InitializeSecurityDescriptor(&nullList, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&nullList, TRUE, nullptr, FALSE));
  EXPECT_TRUE(UsersMayChange(&nullList, kFolderParentOfNew));
}

// The setup's mutex counts only when SYSTEM or a process of the same
// rights (the same default owner) made it; one whose owner cannot be
// read counts too, as Wine reports none.
TEST(ObjectOwner, OnlyTheSystemOrAProcessLikeThisOneIsTakenAtItsWord) {
  PSECURITY_DESCRIPTOR administrators = Descriptor("O:BA");
  PSID own = nullptr;
  BOOL defaulted;
  ASSERT_TRUE(GetSecurityDescriptorOwner(administrators, &own, &defaulted));
  struct Case {
    const char* sddl;
    bool counts;
  } const cases[] = {
      {"O:SY", true}, {"O:BA", true}, {"O:BU", false}, {"O:S-1-5-21-1-2-3-1001", false},
      {"O:WD", false}, {"O:AU", false}, {"D:(A;;GA;;;WD)", true},
  };
  for (const Case& c : cases) {
    PSECURITY_DESCRIPTOR d = Descriptor(c.sddl);
    EXPECT_EQ(MadeBySystemOrLikeThis(d, own), c.counts) << c.sddl;
    LocalFree(d);
  }
  EXPECT_TRUE(MadeBySystemOrLikeThis(nullptr, own));
  PSECURITY_DESCRIPTOR user = Descriptor("O:S-1-5-21-1-2-3-1001");
  EXPECT_FALSE(MadeBySystemOrLikeThis(user, nullptr)) << "no owner of its own to compare";
  LocalFree(user);
  LocalFree(administrators);
}

}  // namespace
