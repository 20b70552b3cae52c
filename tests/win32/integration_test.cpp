// RegisterInstallation and CreateShortcut on the real shell and registry:
// links read back through IShellLinkW, values through the registry API.
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <set>

#include "install_report.h"
#include "integration.h"
#include "setup_profile.h"
#include "win32_test_util.h"

using testutil::Exists;
using testutil::Narrow;

namespace {

std::wstring SpecialFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE);
  return path;
}

const wchar_t kSchemeKey[] = L"Software\\Classes\\Ondix";
const wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Taviro";
// DisplayName, UninstallString, QuietUninstallString, DisplayIcon,
// DisplayVersion, Publisher, InstallLocation, URLInfoAbout, EstimatedSize,
// NoModify, NoRepair and the Start-menu group.
constexpr size_t kFullUninstallEntry = 12;

// What a link holds, read back through the shell's own link object.
struct LinkContents {
  bool loaded = false;
  std::wstring path, arguments, workingDir, description, iconPath;
  int iconIndex = -1;
  WORD hotkey = 0xFFFF;
};

LinkContents ReadLink(const std::wstring& file) {
  LinkContents c;
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return c;
  IPersistFile* persist = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
    if (SUCCEEDED(persist->Load(file.c_str(), STGM_READ))) {
      wchar_t buf[1024];
      c.loaded = true;
      buf[0] = 0;
      link->GetPath(buf, 1024, nullptr, SLGP_RAWPATH);
      c.path = buf;
      buf[0] = 0;
      link->GetArguments(buf, 1024);
      c.arguments = buf;
      buf[0] = 0;
      link->GetWorkingDirectory(buf, 1024);
      c.workingDir = buf;
      buf[0] = 0;
      link->GetDescription(buf, 1024);
      c.description = buf;
      buf[0] = 0;
      link->GetIconLocation(buf, 1024, &c.iconIndex);
      c.iconPath = buf;
      link->GetHotkey(&c.hotkey);
    }
    persist->Release();
  }
  link->Release();
  return c;
}

// Every value of a key: name -> (type, raw bytes).
struct Value {
  DWORD type;
  std::wstring data;   // up to the first NUL
  DWORD bytes;
  DWORD number;        // the first four bytes, for REG_DWORD
};
std::map<std::wstring, Value> ReadKey(const wchar_t* path) {
  std::map<std::wstring, Value> values;
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLength = 256, type = 0, bytes = 4096;
    BYTE data[4096] = {};
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &bytes) != ERROR_SUCCESS) break;
    DWORD number;
    memcpy(&number, data, sizeof number);
    values[name] = {type, reinterpret_cast<const wchar_t*>(data), bytes, number};
  }
  RegCloseKey(key);
  return values;
}

void ExpectString(const std::map<std::wstring, Value>& key, const std::wstring& name,
                  const std::wstring& data) {
  auto it = key.find(name);
  ASSERT_NE(it, key.end()) << "value \"" << Narrow(name) << "\" missing";
  EXPECT_EQ(it->second.type, static_cast<DWORD>(REG_SZ)) << Narrow(name);
  EXPECT_EQ(Narrow(it->second.data), Narrow(data)) << Narrow(name);
  EXPECT_EQ(it->second.bytes, (data.size() + 1) * sizeof(wchar_t))
      << Narrow(name) << ": the terminating NUL is stored with the data";
}

std::wstring Collapsed(std::wstring path) {
  for (size_t at; (at = path.find(L"\\\\")) != std::wstring::npos;) path.erase(at, 1);
  return path;
}

class Integration : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    desktop_ = SpecialFolder(CSIDL_DESKTOPDIRECTORY);
    programs_ = SpecialFolder(CSIDL_PROGRAMS);
    ASSERT_FALSE(desktop_.empty());
    ASSERT_FALSE(programs_.empty());
    Clean();
  }
  void TearDown() override {
    Clean();
    CoUninitialize();
  }
  void Clean() {
    DeleteFileW((desktop_ + L"\\Taviro.lnk").c_str());
    testutil::RemoveTree(programs_ + L"\\Tavirov2.0");
    testutil::RemoveTree(programs_ + L"\\A");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kSchemeKey);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kUninstallKey);
    for (const std::wstring& file : placed_) {
      DeleteFileW(file.c_str());
      RemoveDirectoryW(file.substr(0, file.rfind(L'\\')).c_str());  // made by Place, if empty
    }
    placed_.clear();
  }
  // The installed program files the links and entries may name.
  void Place(const std::wstring& file) {
    std::wstring folder = file.substr(0, file.rfind(L'\\'));
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(testutil::WriteFile(file, "program")) << Narrow(file);
    placed_.push_back(file);
  }
  void SetState(const wchar_t* installDir, const wchar_t* group, int desktopIcon) {
    ResetInstallState(&gInstallState, gSetupProfile);
    // Bounded, as the pages fill them: a text beyond its field must not
    // spill into the next one.
    ASSERT_TRUE(TextCopy(gInstallState.InstallDir, installDir));
    ASSERT_TRUE(TextCopy(gInstallState.GroupName, group));
    ASSERT_TRUE(TextCopy(gInstallState.ProgramsDir, programs_.c_str()));
    std::wstring startMenu = programs_ + L"\\" + group;
    if (!TextCopy(gInstallState.StartMenuDir, startMenu.c_str())) gInstallState.StartMenuDir[0] = 0;
    gInstallState.CreateDesktopIcon = desktopIcon;
  }
  void ExpectLink(const std::wstring& file, const std::wstring& target) {
    LinkContents c = ReadLink(file);
    ASSERT_TRUE(c.loaded) << Narrow(file);
    EXPECT_EQ(Narrow(c.path), Narrow(target)) << Narrow(file);
    EXPECT_EQ(c.arguments, L"") << Narrow(file);
    EXPECT_EQ(c.workingDir, L"") << Narrow(file);
    EXPECT_EQ(c.description, L"") << Narrow(file);
    EXPECT_EQ(c.iconPath, L"") << Narrow(file);
    EXPECT_EQ(c.hotkey, 0) << Narrow(file);
  }
  std::wstring desktop_, programs_;
  std::vector<std::wstring> placed_;
};

TEST_F(Integration, WritesLinksAndRegistryForEachChoice) {
  struct Case {
    const wchar_t* installDir;
    const wchar_t* group;
    int desktopIcon;
    const wchar_t* mainProgram;
    const wchar_t* uninstaller;
  } const cases[] = {
      {L"C:\\Program Files\\ONDIX_soft\\", L"Tavirov2.0", 1,
       L"C:\\Program Files\\ONDIX_soft\\Quelmar.exe",
       L"C:\\Program Files\\ONDIX_soft\\\\UnInstall.exe"},
      // A typed folder without its "\" runs into the program's name.
      {L"C:\\taviro-apps", L"A\\Tavirov2.0", 0, L"C:\\taviro-appsQuelmar.exe",
       L"C:\\taviro-apps\\UnInstall.exe"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(Narrow(k.installDir));
    Clean();
    SetState(k.installDir, k.group, k.desktopIcon);
    Place(k.mainProgram);
    Place(Collapsed(k.uninstaller));
    // Twice: the second run leaves one set of links and values.
    RegisterInstallation();
    RegisterInstallation();

    std::wstring group = programs_ + L"\\" + k.group;
    EXPECT_EQ(Exists(desktop_ + L"\\Taviro.lnk"), k.desktopIcon != 0);
    if (k.desktopIcon) ExpectLink(desktop_ + L"\\Taviro.lnk", k.mainProgram);
    ExpectLink(group + L"\\Taviro.lnk", k.mainProgram);
    // The link object reads the doubled separator as one, as the file
    // system does; the registry keeps the path as composed.
    ExpectLink(group + L"\\御载Taviro.lnk", Collapsed(k.uninstaller));
    std::vector<std::wstring> links = testutil::Listing(group);
    EXPECT_EQ(std::set<std::wstring>(links.begin(), links.end()),
              (std::set<std::wstring>{L"Taviro.lnk", L"御载Taviro.lnk"}));

    std::wstring command = std::wstring(L"\"") + k.mainProgram + L"\" \"%l\"";
    auto scheme = ReadKey(kSchemeKey);
    EXPECT_EQ(scheme.size(), 2u);
    ExpectString(scheme, L"", L"Ondix");
    ExpectString(scheme, L"URL Protocol", command);
    auto icon = ReadKey(L"Software\\Classes\\Ondix\\DefaultIcon");
    EXPECT_EQ(icon.size(), 1u);
    ExpectString(icon, L"", L"%SystemRoot%\\system32\\url.dll,0");
    auto open = ReadKey(L"Software\\Classes\\Ondix\\Shell\\open\\command");
    EXPECT_EQ(open.size(), 1u);
    ExpectString(open, L"", command);
    auto uninstall = ReadKey(kUninstallKey);
    EXPECT_EQ(uninstall.size(), kFullUninstallEntry);
    ExpectString(uninstall, L"DisplayName", L"Taviro");
    // Quoted: a command line with spaces must not be read as C:\Program.exe.
    ExpectString(uninstall, L"UninstallString", std::wstring(L"\"") + k.uninstaller + L"\"");
    ExpectString(uninstall, L"QuietUninstallString",
                 std::wstring(L"\"") + k.uninstaller + L"\" /S");
    // What the list of installed programs shows, and what the next
    // installation reads back.
    ExpectString(uninstall, L"DisplayIcon", std::wstring(k.mainProgram) + L",0");
    ExpectString(uninstall, L"DisplayVersion", L"2.0");
    ExpectString(uninstall, L"Publisher", L"ONDIX_soft");
    ExpectString(uninstall, L"URLInfoAbout", L"https://ondix.example/");
    ExpectString(uninstall, L"InstallLocation", k.installDir);
    ExpectString(uninstall, L"StartMenuGroup", k.group);
    for (auto [name, value] : {std::pair<const wchar_t*, DWORD>{L"NoModify", 1},
                               {L"NoRepair", 1},
                               {L"EstimatedSize", 0}}) {  // this program carries no payload
      ASSERT_EQ(uninstall.count(name), 1u) << Narrow(name);
      EXPECT_EQ(uninstall[name].type, static_cast<DWORD>(REG_DWORD)) << Narrow(name);
      EXPECT_EQ(uninstall[name].bytes, 4u) << Narrow(name);
      EXPECT_EQ(uninstall[name].number, value) << Narrow(name);
    }
  }
}

TEST_F(Integration, TextsThatDoNotFitLeaveOutWhatNeedsThem) {
  // A group at its capacity, whose link paths pass 259 units: no group
  // links, and no cut name either; the rest is written.
  std::wstring group(kGroupNameUnits - 1, L'g');
  SetState(L"C:\\Program Files\\ONDIX_soft\\", group.c_str(), 1);
  Place(L"C:\\Program Files\\ONDIX_soft\\Quelmar.exe");
  Place(L"C:\\Program Files\\ONDIX_soft\\UnInstall.exe");
  gInstallState.StartMenuDir[0] = 0;
  RegisterInstallation();
  EXPECT_TRUE(Exists(desktop_ + L"\\Taviro.lnk"));
  for (const auto& name : testutil::Listing(programs_))
    EXPECT_EQ(name.find(L"ggggg"), std::wstring::npos) << Narrow(name);
  EXPECT_EQ(ReadKey(kUninstallKey).size(), kFullUninstallEntry);

  // An InstallDir that makes the main program path pass 259 units: no
  // program links, no open command, and (its uninstaller's path passes 259
  // units too) no uninstall entry.
  // The programs are there (placed through the long-path form), so only the
  // length keeps them out.
  Clean();
  std::wstring dir = L"C:\\" + std::wstring(245, L'd') + L"\\";  // 249 + 11 > 259
  Place(L"\\\\?\\" + dir + L"Quelmar.exe");
  Place(L"\\\\?\\" + dir + L"UnInstall.exe");
  SetState(dir.c_str(), L"Tavirov2.0", 1);
  RegisterInstallation();
  EXPECT_FALSE(Exists(desktop_ + L"\\Taviro.lnk"));
  EXPECT_FALSE(Exists(programs_ + L"\\Tavirov2.0\\Taviro.lnk"));
  EXPECT_EQ(ReadKey(kSchemeKey).count(L"URL Protocol"), 0u);
  EXPECT_EQ(ReadKey(L"Software\\Classes\\Ondix\\Shell\\open\\command").size(), 0u);
  EXPECT_EQ(ReadKey(kUninstallKey).size(), 0u);
}

// A program that failed to install gets no link, no command and no
// uninstall entry pointing at it.
TEST_F(Integration, WritesOnlyForProgramsInPlace) {
  const std::wstring dir = L"C:\\Program Files\\ONDIX_soft\\";
  struct Case {
    bool main, uninstaller;
  } const cases[] = {{true, false}, {false, true}, {false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.main) + std::to_string(k.uninstaller));
    Clean();
    SetState(dir.c_str(), L"Tavirov2.0", 1);
    if (k.main) Place(dir + L"Quelmar.exe");
    if (k.uninstaller) Place(dir + L"UnInstall.exe");
    RegisterInstallation();
    EXPECT_EQ(Exists(desktop_ + L"\\Taviro.lnk"), k.main);
    EXPECT_EQ(Exists(programs_ + L"\\Tavirov2.0\\Taviro.lnk"), k.main);
    EXPECT_EQ(Exists(programs_ + L"\\Tavirov2.0\\御载Taviro.lnk"), k.uninstaller);
    EXPECT_EQ(ReadKey(kSchemeKey).count(L"URL Protocol"), k.main ? 1u : 0u);
    EXPECT_EQ(ReadKey(L"Software\\Classes\\Ondix\\Shell\\open\\command").size(), k.main ? 1u : 0u);
    // Without the main program the entry shows no icon of it.
    EXPECT_EQ(ReadKey(kUninstallKey).size(), k.uninstaller ? kFullUninstallEntry - !k.main : 0u);
  }
}

TEST_F(Integration, CreateShortcutWritesNothingWithoutItsFolder) {
  wchar_t current[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, current);
  // A special folder number the shell does not know.
  EXPECT_EQ(CreateShortcut(L"C:\\x.exe", L"Taviro", 0x7FFF), 0);
  EXPECT_FALSE(Exists(std::wstring(current) + L"\\Taviro.lnk"));
  EXPECT_FALSE(Exists(L"\\Taviro.lnk"));
  // A link path beyond 259 units.
  EXPECT_EQ(CreateShortcut(L"C:\\x.exe", std::wstring(260, L'n').c_str(), CSIDL_DESKTOPDIRECTORY), 0);
  // A missing sub-folder: the save fails, and says so.
  EXPECT_EQ(CreateShortcut(L"C:\\x.exe", L"Missing\\Taviro", CSIDL_PROGRAMS), 0);
  EXPECT_FALSE(Exists(programs_ + L"\\Missing\\Taviro.lnk"));
}

std::vector<std::string> FailedItems() {
  std::vector<std::string> items;
  for (int32_t i = 0; i < gInstallReport.FailureCount && i < static_cast<int32_t>(kReportItems); ++i) {
    TextUnit line[kReportLineUnits];
    ComposeFailureLine(gInstallReport.Items[i], line, kReportLineUnits);
    items.push_back(Narrow(line));
  }
  return items;
}

// Links that cannot be saved (a folder where the desktop link goes, a file
// where the group folder goes) and a key that cannot be created (below a
// volatile one) are failed items: the installation is not complete.
TEST_F(Integration, LinksAndKeysNotWrittenAreFailedItems) {
  const std::wstring dir = L"C:\\Program Files\\ONDIX_soft\\";
  SetState(dir.c_str(), L"Tavirov2.0", 1);
  Place(dir + L"Quelmar.exe");
  Place(dir + L"UnInstall.exe");
  ASSERT_TRUE(CreateDirectoryW((desktop_ + L"\\Taviro.lnk").c_str(), nullptr));
  ASSERT_TRUE(testutil::WriteFile(programs_ + L"\\Tavirov2.0", "in the folder's way"));
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSchemeKey, 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  gInstallReport = InstallReport{};
  RegisterInstallation();
  RemoveDirectoryW((desktop_ + L"\\Taviro.lnk").c_str());
  DeleteFileW((programs_ + L"\\Tavirov2.0").c_str());

  // 1021: a key below a volatile key must be volatile too.
  EXPECT_EQ(FailedItems(), (std::vector<std::string>{
                               "Taviro.lnk：无法创建快捷方式",
                               "Tavirov2.0\\Taviro.lnk：无法创建快捷方式",
                               "Tavirov2.0\\御载Taviro.lnk：无法创建快捷方式",
                               "Software\\Classes\\Ondix\\DefaultIcon：无法写入注册表，错误 1021",
                               "Software\\Classes\\Ondix\\Shell\\open\\command：无法写入注册表，错误 1021",
                           }));
  EXPECT_EQ(InstallExitCode(gInstallReport), kExitIncomplete);
  // What could be written was: the scheme's own values, the uninstall entry.
  EXPECT_EQ(ReadKey(kSchemeKey).size(), 2u);
  EXPECT_EQ(ReadKey(kUninstallKey).size(), kFullUninstallEntry);
  gInstallReport = InstallReport{};
}

void SetMachineString(const std::wstring& path, const wchar_t* name, const std::wstring& data) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, path.c_str(), &key), ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                 static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// A scheme whose open command starts another program is that program's:
// left as it was, a failed item, and the rest of the installation written.
// One that starts the product's main program, here or where the earlier
// installation is, is taken over.
TEST_F(Integration, ASchemeOfAnotherProgramIsLeftAsItWas) {
  const std::wstring dir = L"C:\\Program Files\\ONDIX_soft\\";
  const std::wstring command = std::wstring(kSchemeKey) + L"\\Shell\\open\\command";
  struct Case {
    std::wstring earlierFolder, existing;  // the earlier installation's folder; the command found
    bool ours;
  } const cases[] = {
      {L"", L"\"C:\\Other\\Other.exe\" \"%1\"", false},
      {L"", L"C:\\Other\\Other.exe %1", false},
      {L"", L"\"" + dir + L"Quelmar.exe.bak\" \"%l\"", false},
      {L"C:\\Old\\", L"\"C:\\Older\\Quelmar.exe\" \"%l\"", false},
      {L"", L"\"" + dir + L"Quelmar.exe\" \"%l\"", true},
      {L"", L"\"c:\\program files\\ondix_soft\\\\QUELMAR.EXE\"", true},
      {L"C:\\Old\\", L"\"C:\\Old\\Quelmar.exe\" \"%l\"", true},
  };
  // A command of another type than a plain string, or too long to read,
  // is another program's all the same.
  struct Odd {
    DWORD type;
    std::wstring data;
  } const odd[] = {{REG_EXPAND_SZ, L"\"%ProgramFiles%\\Other\\Other.exe\" \"%1\""},
                   {REG_SZ, L"\"C:\\" + std::wstring(900, L'o') + L".exe\""},
                   {REG_BINARY, L"xx"}};
  for (const Odd& o : odd) {
    SCOPED_TRACE(o.type);
    Clean();
    SetState(dir.c_str(), L"Tavirov2.0", 0);
    Place(dir + L"Quelmar.exe");
    Place(dir + L"UnInstall.exe");
    HKEY key;
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, command.c_str(), &key), ERROR_SUCCESS);
    RegSetValueExW(key, nullptr, 0, o.type, reinterpret_cast<const BYTE*>(o.data.c_str()),
                   static_cast<DWORD>((o.data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    gInstallReport = InstallReport{};
    RegisterInstallation();
    EXPECT_EQ(FailedItems(), std::vector<std::string>{"URL 协议 Ondix 已被其他程序使用"});
    EXPECT_EQ(ReadKey(kSchemeKey).size(), 0u);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.existing));
    Clean();
    SetState(dir.c_str(), L"Tavirov2.0", 0);
    Place(dir + L"Quelmar.exe");
    Place(dir + L"UnInstall.exe");
    SetMachineString(command, nullptr, c.existing);
    if (!c.earlierFolder.empty()) SetMachineString(kUninstallKey, L"InstallLocation", c.earlierFolder);
    gInstallReport = InstallReport{};
    RegisterInstallation();
    if (c.ours) {
      EXPECT_EQ(FailedItems(), std::vector<std::string>{});
      ExpectString(ReadKey(command.c_str()), L"", L"\"" + dir + L"Quelmar.exe\" \"%l\"");
      EXPECT_EQ(ReadKey(kSchemeKey).size(), 2u);
    } else {
      EXPECT_EQ(FailedItems(), std::vector<std::string>{"URL 协议 Ondix 已被其他程序使用"});
      ExpectString(ReadKey(command.c_str()), L"", c.existing);
      EXPECT_EQ(ReadKey(kSchemeKey).size(), 0u) << "values added to another program's scheme";
      EXPECT_EQ(ReadKey(L"Software\\Classes\\Ondix\\DefaultIcon").size(), 0u);
    }
    EXPECT_EQ(ReadKey(kUninstallKey).size(), kFullUninstallEntry);
    EXPECT_TRUE(Exists(programs_ + L"\\Tavirov2.0\\Taviro.lnk"));
  }
  gInstallReport = InstallReport{};
}

// The group folders the installation made go again when no link is in
// them; a folder that was there before stays.
TEST_F(Integration, AGroupFolderWithoutLinksIsNotLeft) {
  ASSERT_TRUE(CreateDirectoryW((programs_ + L"\\A").c_str(), nullptr));
  for (const wchar_t* group : {L"Tavirov2.0", L"A\\B\\Tavirov2.0"}) {
    SCOPED_TRACE(Narrow(group));
    SetState(L"C:\\nothing-installed\\", group, 1);  // no program in place: no link
    RegisterInstallation();
    EXPECT_FALSE(Exists(programs_ + L"\\Tavirov2.0"));
    EXPECT_FALSE(Exists(programs_ + L"\\A\\B"));
  }
  EXPECT_TRUE(Exists(programs_ + L"\\A"));
}

}  // namespace
