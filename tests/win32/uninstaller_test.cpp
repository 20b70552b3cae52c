// The uninstaller as a deployment tool runs it (/S), on an installation
// and a record made here: what it removes, what it leaves and its exit
// code, all seen from outside once its copy has done its work.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "record_digest.h"
#include "sha256.h"
#include "win32_test_util.h"

using testutil::Exists;
using testutil::Narrow;
using testutil::ReadAll;

namespace {

// Where the test library leaves its marker (under HKEY_CURRENT_USER).
const wchar_t kTestKey[] = L"Software\\TaviroTest";
// The product's own keys (under HKEY_LOCAL_MACHINE): its scheme's, where
// the record's key and value lie, and its uninstall entry, which names the
// folder and holds the record's digest.
const wchar_t kSchemeKey[] = L"Software\\Classes\\Ondix";
const wchar_t kRemovedKey[] = L"Software\\Classes\\Ondix\\Created";
const wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Taviro";

class Uninstaller : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = testutil::Scratch(L"uninstall");
    dir_ = base_ + L"\\Product Dir";
    system_ = base_ + L"\\System";
    for (const std::wstring& folder : {dir_, dir_ + L"\\bin", system_})
      ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    program_ = dir_ + L"\\UnInstall.exe";
    ASSERT_TRUE(CopyFileW(testutil::FromUnixPath(TAVIRO_UNINSTALLER_EXE).c_str(), program_.c_str(),
                          FALSE));
    RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kSchemeKey);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kUninstallKey);
    moves_ = testutil::PendingMoves();
  }
  void TearDown() override {
    // What the uninstaller left to the restart (its copy and the copy's
    // folder) goes now, and the list is as it was.
    for (const std::wstring& path : LeftToTheRestart()) {
      DeleteFileW(path.c_str());
      RemoveDirectoryW(path.c_str());
    }
    EXPECT_TRUE(testutil::SetPendingMoves(moves_));
    RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kSchemeKey);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kUninstallKey);
    testutil::RemoveTree(base_);
  }
  // The paths the uninstaller gave the restart to delete, in order.
  std::vector<std::wstring> LeftToTheRestart() const {
    std::vector<std::wstring> added = testutil::PendingMoves(), paths;
    added.erase(added.begin(), added.begin() + std::min(moves_.size(), added.size()));
    for (const std::wstring& name : added)
      if (name.compare(0, 4, L"\\??\\") == 0) paths.push_back(name.substr(4));
    return paths;
  }

  // "KIND\tPATH\tSIZE\tSHA256\n" for a file as it is now.
  static std::string FileLine(const char* kind, const std::wstring& path) {
    uint8_t digest[kSha256Bytes];
    uint64_t size = 0;
    EXPECT_TRUE(ComputeFileSha256(path.c_str(), digest, &size)) << Narrow(path);
    std::string hex;
    char two[3];
    for (uint8_t b : digest) {
      snprintf(two, sizeof two, "%02x", b);
      hex += two;
    }
    return std::string(kind) + "\t" + Narrow(path) + "\t" + std::to_string(size) + "\t" + hex + "\n";
  }
  // The record beside the uninstaller: these entries, the uninstaller's own
  // and the folders the "setup" made (the installation folder and bin).
  void Record(std::vector<std::string> entries) {
    entries.push_back("folder\t" + Narrow(dir_) + "\n");
    entries.push_back("folder\t" + Narrow(dir_ + L"\\bin") + "\n");
    entries.push_back(FileLine("file", program_));
    std::string text = "taviro-install-record 1\n";
    for (const std::string& e : entries) text += e;
    text += "end\t" + std::to_string(entries.size()) + "\n";
    ASSERT_TRUE(testutil::WriteFile(dir_ + L"\\InstallRecord.txt", text));
    // As the setup leaves the uninstall entry: the folder, and the
    // record's digest where only administrators write.
    HKEY key;
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, kUninstallKey, &key), ERROR_SUCCESS);
    const std::wstring location = dir_ + L"\\";
    RegSetValueExW(key, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(location.c_str()),
                   static_cast<DWORD>((location.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    ASSERT_EQ(StoreRecordDigest(kUninstallKey, text.data(), text.size()), 0u);
  }
  // UnInstall.exe /S (or `args`) from the installation folder; its exit
  // code, once its copy has ended too: the copy goes on after the
  // uninstaller it runs for, removing that one's file and the folders.
  DWORD RunSilently(const std::wstring& args = L"/S") {
    const ULONGLONG start = testutil::Now();
    testutil::Started run(program_, args, base_);
    EXPECT_TRUE(run.ok);
    EXPECT_TRUE(run.Wait(60000)) << "the uninstaller did not end";
    bool copyEnded = false;
    for (int i = 0; i < 600 && !copyEnded; ++i) {
      copyEnded = testutil::ProcessesStartedSince(L"UnInstall.exe", start).empty();
      if (!copyEnded) Sleep(50);
    }
    EXPECT_TRUE(copyEnded) << "the uninstaller's copy still runs";
    return run.ExitCode();
  }
  static std::wstring Value(HKEY root, const wchar_t* key, const wchar_t* name) {
    wchar_t text[64] = L"";
    DWORD bytes = sizeof text - sizeof(wchar_t);
    if (RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, text, &bytes) != ERROR_SUCCESS)
      return L"<none>";
    return text;
  }
  static bool KeyExists(const wchar_t* key) {
    HKEY k;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
  }

  std::wstring base_, dir_, system_, program_;
  std::vector<std::wstring> moves_;
};

// Files, a registered library (unregistered first), a created key and a
// value go, and with them the uninstaller and the folders the setup made;
// a runtime library the setup wrote into the system folder is shared with
// other programs and stays, bytes and all.
TEST_F(Uninstaller, RemovesWhatWasInstalledButTheSharedFiles) {
  const std::wstring file = dir_ + L"\\Quelmar.exe", library = dir_ + L"\\bin\\QmCore.dll",
                     shared = system_ + L"\\msvcr90.dll";
  ASSERT_TRUE(testutil::WriteFile(file, "main"));
  ASSERT_TRUE(CopyFileW(testutil::FromUnixPath(TAVIRO_REGISTER_OK_DLL).c_str(), library.c_str(), FALSE));
  ASSERT_TRUE(testutil::WriteFile(shared, "the runtime"));
  HKEY key;
  ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, kRemovedKey, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, kSchemeKey, &key), ERROR_SUCCESS);
  const wchar_t kept[] = L"kept";
  RegSetValueExW(key, L"Other", 0, REG_SZ, reinterpret_cast<const BYTE*>(kept), sizeof kept);
  RegSetValueExW(key, L"Written", 0, REG_SZ, reinterpret_cast<const BYTE*>(kept), sizeof kept);
  RegCloseKey(key);
  Record({FileLine("file", file), FileLine("file", library), "registered\t" + Narrow(library) + "\n",
          FileLine("shared", shared), "key\tHKLM\\Software\\Classes\\Ondix\\Created\n",
          "value\tHKLM\\Software\\Classes\\Ondix\tWritten\n"});

  EXPECT_EQ(RunSilently(), 0u);
  std::wstring stayed;
  for (const std::wstring& name : testutil::Listing(dir_)) stayed += name + L" ";
  EXPECT_FALSE(Exists(dir_)) << "the installation folder stayed, holding: " << Narrow(stayed);
  EXPECT_EQ(Narrow(Value(HKEY_CURRENT_USER, kTestKey, L"Unregistered")), "ok")
      << "DllUnregisterServer was not called";
  EXPECT_EQ(ReadAll(shared), "the runtime");
  EXPECT_FALSE(KeyExists(kRemovedKey));
  EXPECT_EQ(Narrow(Value(HKEY_LOCAL_MACHINE, kSchemeKey, L"Written")), "<none>");
  EXPECT_EQ(Narrow(Value(HKEY_LOCAL_MACHINE, kSchemeKey, L"Other")), "kept");
  EXPECT_TRUE(Exists(base_)) << "a folder the setup did not make went";
  // Only the copy and its folder are left to the restart, nothing of the
  // installation.
  const std::vector<std::wstring> left = LeftToTheRestart();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(CompareStringOrdinal(left[0].c_str(), static_cast<int>(left[1].size()), left[1].c_str(),
                                 -1, TRUE),
            CSTR_EQUAL)
      << Narrow(left[0]) << " is not in " << Narrow(left[1]);
  // The copy's folder was made with its own access list. Wine keeps one of
  // its own making from the Unix mode bits it sets from the one given: that
  // list grants Everyone nothing, where a folder made plainly lets Everyone
  // read and run what is in it.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  wchar_t* sddl = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(left[1].c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, nullptr, nullptr, &descriptor),
            ERROR_SUCCESS);
  ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(
      descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &sddl, nullptr));
  EXPECT_EQ(std::wstring(sddl).find(L";;;WD)"), std::wstring::npos) << Narrow(sddl);
  LocalFree(sddl);
  LocalFree(descriptor);
}

// A folder the setup made that cannot go yet (here the current folder of
// a program left open in it, as a command prompt would be) is left to the
// restart, after the copy, so that it goes then once it is empty; what can
// go goes now.
TEST_F(Uninstaller, AFolderInUseIsLeftToTheRestart) {
  Record({});
  testutil::Started inFolder(testutil::FromUnixPath(TAVIRO_SLEEPER_EXE), L"90000", dir_);
  ASSERT_TRUE(inFolder.ok);

  EXPECT_EQ(RunSilently(), 0u);
  const bool held = Exists(dir_);
  inFolder.End();
  EXPECT_FALSE(Exists(dir_ + L"\\bin"));
  EXPECT_FALSE(Exists(program_));
  const std::vector<std::wstring> left = LeftToTheRestart();
  if (!held) GTEST_SKIP() << "this system lets a folder go that is a program's current folder";
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(CompareStringOrdinal(left[2].c_str(), -1, dir_.c_str(), -1, TRUE), CSTR_EQUAL)
      << Narrow(left[2]);
}

// Silently nobody can be asked to close a program that runs from the
// folder: nothing is removed, and the exit code says so.
TEST_F(Uninstaller, SilentlyARunningProgramOfTheFolderEndsWithOne) {
  const std::wstring program = dir_ + L"\\Quelmar.exe";
  ASSERT_TRUE(CopyFileW(testutil::FromUnixPath(TAVIRO_SLEEPER_EXE).c_str(), program.c_str(), FALSE));
  Record({FileLine("file", program)});
  const ULONGLONG start = testutil::Now();
  testutil::Started running(program, L"90000", base_);
  ASSERT_TRUE(running.ok);
  // Wine lists a new process a moment after it starts.
  for (int i = 0; i < 200 && testutil::ProcessesStartedSince(L"Quelmar.exe", start).empty(); ++i)
    Sleep(50);

  EXPECT_EQ(RunSilently(), 1u);
  running.End();
  for (const wchar_t* left : {L"UnInstall.exe", L"InstallRecord.txt", L"Quelmar.exe", L"bin"})
    EXPECT_TRUE(Exists(dir_ + L"\\" + left)) << Narrow(left);
}

// The uninstaller reads its switches as the setup program does: any case
// after "/" or "-", a quoted value with blanks; one it does not take (the
// setup's /D=) ends it with 1639 and nothing removed. Its log says what went.
TEST_F(Uninstaller, ReadsItsSwitchesAsTheSetupDoes) {
  const std::wstring file = dir_ + L"\\Quelmar.exe", log = base_ + L"\\un log.txt";
  struct Case {
    std::wstring args;
    DWORD code;
    bool removed;
  } const cases[] = {
      {L"/S /D=C:\\elsewhere", 1639, false},
      {L"-s \"/log=" + log + L"\"", 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(Narrow(k.args));
    ASSERT_TRUE(testutil::WriteFile(file, "main"));
    Record({FileLine("file", file)});
    EXPECT_EQ(RunSilently(k.args), k.code);
    EXPECT_EQ(GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES, k.removed);
  }
  std::vector<std::string> lines;
  std::string line;
  std::istringstream text(testutil::ReadAll(log));
  while (std::getline(text, line)) lines.push_back(line.size() > 24 ? line.substr(24) : line);
  for (std::string& l : lines)
    if (!l.empty() && l.back() == '\r') l.pop_back();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().rfind("command line: ", 0), 0u) << lines.front();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "removed " + Narrow(file)), lines.end());
  EXPECT_EQ(lines.back(), "exit code 0");
}

}  // namespace
