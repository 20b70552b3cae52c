// The folder, shortcut, progress and finish pages, in-process on the real
// pages: typed and browsed folders, groups, and a whole installation.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "file_system.h"
#include "install_choices.h"
#include "integration.h"
#include "page_host.h"
#include "payload_resource.h"
#include "target_path.h"
#include "resource_ids.h"
#include "setup_profile.h"
#include "wizard_state.h"
#include "wizard_test_util.h"

using namespace testutil;

namespace {

const char kBadFolder[] = "提示|安装目录无效，请输入完整的文件夹路径!";

// Welcome, licence (ticked), folder page.
HWND ToFolderPage() {
  EXPECT_TRUE(Click(gWizard.WelcomePage, IDC_NEXT));
  EXPECT_TRUE(Click(gWizard.LicencePage, IDC_AGREE));
  EXPECT_TRUE(Click(gWizard.LicencePage, IDC_NEXT));
  return gWizard.FolderPage;
}

// On to the shortcut page with a folder that is never installed to.
HWND ToShortcutPage() {
  HWND folder = ToFolderPage();
  SetText(folder, IDC_PATH_EDIT, L"C:\\taviro-unused\\");
  EXPECT_TRUE(Click(folder, IDC_NEXT));
  return gWizard.ShortcutPage;
}

const char kRootFolder[] = "提示|请选择一个文件夹，不要直接安装到磁盘根目录!";
const char kLongFolder[] = "提示|安装目录路径太长，请选择较短的路径!";
const char kSystemFolder[] = "提示|不能安装到系统文件夹或网络位置，请选择其他文件夹!";
const char kBadGroup[] = "提示|快捷方式目录名称无效!";

struct FolderCase {
  std::wstring typed;
  std::string box;     // empty: taken
  std::wstring stored = L"";  // what InstallDir becomes when taken
};

// Types each folder and presses Next. A refusal shows its box and keeps the
// page, the typed text and InstallDir; a folder taken is stored, the
// shortcut page follows, and Back returns.
void ExpectFolderCases(HWND folder, const std::vector<FolderCase>& cases) {
  for (size_t i = 0; i < cases.size(); ++i) {
    const FolderCase& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i) + ": " + Narrow(c.typed.substr(0, 40)));
    wcscpy(gInstallState.InstallDir, L"unchanged");
    SetText(folder, IDC_PATH_EDIT, c.typed);
    std::vector<std::string> seen;
    {
      BoxAnswerer boxes(IDOK);
      EXPECT_TRUE(Click(folder, IDC_NEXT));
      seen = boxes.Seen();
    }
    if (!c.box.empty()) {
      EXPECT_EQ(seen, std::vector<std::string>{c.box});
      EXPECT_EQ(VisiblePage(), folder);
      EXPECT_STREQ(gInstallState.InstallDir, L"unchanged");
      EXPECT_EQ(Narrow(Text(folder, IDC_PATH_EDIT)), Narrow(c.typed)) << "the text stays";
      if (VisiblePage() == gWizard.ShortcutPage) Click(gWizard.ShortcutPage, IDC_BACK);
    } else {
      EXPECT_EQ(seen, std::vector<std::string>{});
      EXPECT_EQ(Narrow(gInstallState.InstallDir), Narrow(c.stored));
      ASSERT_EQ(VisiblePage(), gWizard.ShortcutPage);
      EXPECT_TRUE(Click(gWizard.ShortcutPage, IDC_BACK));
      EXPECT_EQ(VisiblePage(), folder);
    }
  }
}

// A drive letter this prefix does not have.
std::wstring UnknownDrive() {
  DWORD drives = GetLogicalDrives();
  for (wchar_t letter = L'Y'; letter > L'D'; --letter)
    if ((drives & (1u << (letter - L'A'))) == 0) return std::wstring(1, letter) + L":";
  return L"";
}

TEST(FolderPage, ProposesTheWindowsDriveAndTakesOnlyUsableFolders) {
  FrameForTest frame;
  HWND folder = ToFolderPage();
  ASSERT_EQ(VisiblePage(), folder);
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  EXPECT_EQ(Narrow(Text(folder, IDC_PATH_EDIT)),
            Narrow(std::wstring(windows, 3) + L"Program Files\\ONDIX_soft\\"));

  std::wstring base = Scratch(L"folders");
  ASSERT_TRUE(testutil::WriteFile(base + L"\\file.txt", "a file"));
  std::wstring unknown = UnknownDrive();
  ASSERT_FALSE(unknown.empty());
  // The demo payload's longest install-folder tail is "bin\QmRender.dll",
  // 16 units: a folder of 239 units fits the 255 of a target path, 240 not.
  std::wstring fits = L"C:\\" + std::wstring(235, L'f') + L"\\";
  std::wstring over = L"C:\\" + std::wstring(236, L'f') + L"\\";
  ASSERT_EQ(fits.size(), 239u);
  ExpectFolderCases(folder, {
      {base + L"\\Apps", "", base + L"\\Apps\\"},
      {base + L"\\Apps\\", "", base + L"\\Apps\\"},
      {base + L"\\新 文件夹.v2\\Taviro", "", base + L"\\新 文件夹.v2\\Taviro\\"},
      {fits, "", fits},
      {L"", kBadFolder},
      {L"Apps", kBadFolder},
      {L"C:\\A|b", kBadFolder},
      {L"C:\\" + std::wstring(297, L'a'), kBadFolder},  // 300 characters: refused, not cut
      {L"C:\\" + std::wstring(252, L'a'), kBadFolder},  // no room for its "\"
      {base + L"\\file.txt", kBadFolder},               // an existing file
      {base + L"\\file.txt\\sub\\", kBadFolder},        // a file on the way
      {L"C:\\NUL\\", kBadFolder},
      {base + L"\\con.txt\\x", kBadFolder},
      {L"C:\\Apps \\", kBadFolder},
      {base + L"\\Apps.", kBadFolder},
      {unknown + L"\\Apps\\", kBadFolder},
      {L"\\\\server\\share\\Apps", kSystemFolder},  // a share, there or not
      {std::wstring(windows) + L"\\Taviro", kSystemFolder},
      {std::wstring(windows) + L"\\system32\\", kSystemFolder},
      {L"c:\\WINDOWS", kSystemFolder},
      {L"C:\\", kRootFolder},
      {L"C:\\\\", kRootFolder},
      {over, kLongFolder},
      {L"C:\\" + std::wstring(250, L'a') + L"\\", kLongFolder},  // 254 units
  });
  RemoveTree(base);
}

// Drives T: (64 KiB) and U: (1 MiB) are small tmpfs volumes that
// with-tiny-drives.sh maps into the prefix where mounting is permitted.
TEST(FolderPage, TooLittleSpaceIsRefusedWithTheSizes) {
  if (!testutil::HaveTinyDrives()) GTEST_SKIP() << testutil::NoTinyDrives();
  FrameForTest frame;
  HWND folder = ToFolderPage();
  std::vector<std::string> seen;
  SetText(folder, IDC_PATH_EDIT, L"T:\\Taviro\\");
  {
    BoxAnswerer boxes(IDOK);
    EXPECT_TRUE(Click(folder, IDC_NEXT));
    seen = boxes.Seen();
  }
  ASSERT_EQ(seen.size(), 1u);
  // The need is the demo payload's install-folder bytes (some 80 KB), in
  // whole KB; the 64 KiB volume has 64 KB free.
  const std::string before = "提示|磁盘空间不足：需要 ", after = " KB，可用 64 KB。请选择其他安装目录!";
  ASSERT_EQ(seen[0].substr(0, before.size()), before) << seen[0];
  ASSERT_GT(seen[0].size(), before.size() + after.size());
  EXPECT_EQ(seen[0].substr(seen[0].size() - after.size()), after) << seen[0];
  int needed = atoi(seen[0].substr(before.size()).c_str());
  EXPECT_GT(needed, 64) << seen[0];
  EXPECT_LT(needed, 1024) << seen[0];
  EXPECT_EQ(VisiblePage(), folder);

  ExpectFolderCases(folder, {{L"U:\\Taviro\\", "", L"U:\\Taviro\\"},
                             {L"U:\\", kRootFolder}});
}

// Drive U: filled to leave less than the payload needs: the need is set
// against the space free (not the volume's size), and holds the
// current-folder entries only while the current folder is on that volume
// (the system folder is on C:), to the exact KB.
TEST(FolderPage, TooLittleSpaceCountsWhatLandsOnThatVolume) {
  if (!testutil::HaveTinyDrives()) GTEST_SKIP() << testutil::NoTinyDrives();
  const std::wstring filler = L"U:\\filler";
  ULARGE_INTEGER free{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(L"U:\\", &free, nullptr, nullptr));
  const PayloadNeeds needs = CheckedPayloadSummary()->Needs;
  ASSERT_GT(needs.InstallDirBytes, 8u * 1024);
  ASSERT_GT(needs.CurrentDirBytes, 0u);
  ASSERT_GT(free.QuadPart, needs.InstallDirBytes);
  ASSERT_TRUE(testutil::WriteFile(
      filler, std::string(static_cast<size_t>(free.QuadPart - needs.InstallDirBytes / 2), 'f')));
  ASSERT_TRUE(GetDiskFreeSpaceExW(L"U:\\", &free, nullptr, nullptr));
  auto kb = [](uint64_t bytes, bool roundUp) {
    TextUnit text[kSizeTextUnits];
    FormatSize(bytes, roundUp, text);
    return Narrow(text);
  };
  wchar_t before[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  struct Case {
    const wchar_t* current;
    uint64_t needed;
  } const cases[] = {{before, needs.InstallDirBytes},
                     {L"U:\\", needs.InstallDirBytes + needs.CurrentDirBytes}};
  for (const Case& k : cases) {
    SCOPED_TRACE(Narrow(k.current));
    ASSERT_TRUE(SetCurrentDirectoryW(k.current));
    FrameForTest frame;
    HWND folder = ToFolderPage();
    SetText(folder, IDC_PATH_EDIT, L"U:\\Taviro\\");
    std::vector<std::string> seen;
    {
      BoxAnswerer boxes(IDOK);
      EXPECT_TRUE(Click(folder, IDC_NEXT));
      seen = boxes.Seen();
    }
    SetCurrentDirectoryW(before);
    EXPECT_EQ(seen, (std::vector<std::string>{"提示|磁盘空间不足：需要 " + kb(k.needed, true) +
                                              "，可用 " + kb(free.QuadPart, false) +
                                              "。请选择其他安装目录!"}));
  }
  DeleteFileW(filler.c_str());
}

TEST(FolderPage, BrowseFillsTheBoxWithATrailingSeparator) {
  FrameForTest frame;
  HWND folder = ToFolderPage();
  std::wstring base = Scratch(L"browse");
  CreateDirectoryW((base + L"\\Apps").c_str(), nullptr);
  struct Case {
    std::wstring pick, caret, shown;
  } const cases[] = {{base + L"\\Apps", L"Apps", base + L"\\Apps\\"}, {L"C:\\", L"", L"C:\\"}};
  for (const Case& c : cases) {
    SetText(folder, IDC_PATH_EDIT, L"typed before");
    {
      BrowserAnswerer browser(c.pick, c.caret);
      EXPECT_TRUE(Click(folder, IDC_BROWSE));
      EXPECT_TRUE(browser.Matched()) << "the browser never showed " << Narrow(c.pick);
    }
    EXPECT_EQ(Narrow(Text(folder, IDC_PATH_EDIT)), Narrow(c.shown));
  }
  {
    BrowserAnswerer cancel(L"");
    EXPECT_TRUE(Click(folder, IDC_BROWSE));
  }
  EXPECT_EQ(Narrow(Text(folder, IDC_PATH_EDIT)), "C:\\") << "a cancelled browse changes nothing";
  EXPECT_EQ(gInstallState.InstallDir[0], 0) << "InstallDir waits for Next";
  RemoveTree(base);
}

TEST(ShortcutPage, GroupBrowseNestsAndTheProgramsFolderRestores) {
  // The folders exist before the shell first looks at the Programs folder.
  wchar_t programs[MAX_PATH];
  SHGetSpecialFolderPathW(nullptr, programs, CSIDL_PROGRAMS, FALSE);
  std::wstring a = std::wstring(programs) + L"\\TaviroTestA";
  std::wstring b = std::wstring(programs) + L"\\TaviroTestB";
  CreateDirectoryW(a.c_str(), nullptr);
  CreateDirectoryW(b.c_str(), nullptr);
  FrameForTest frame;
  HWND page = ToShortcutPage();
  ASSERT_EQ(VisiblePage(), page);
  EXPECT_EQ(Narrow(Text(page, IDC_PATH_EDIT)), "Tavirov2.0");
  EXPECT_EQ(SendMessageW(GetDlgItem(page, IDC_DESKTOP_ICON), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_STREQ(gInstallState.ProgramsDir, programs);
  struct Step {
    std::wstring pick, caret;
    const char* shown;
  } const steps[] = {{a, L"TaviroTestA", "TaviroTestA\\Tavirov2.0"},
                     {b, L"TaviroTestB", "TaviroTestB\\TaviroTestA\\Tavirov2.0"},
                     // The Programs folder itself: the group again, the typed text gone.
                     {kBrowserRoot, L"", "TaviroTestB\\TaviroTestA\\Tavirov2.0"}};
  for (const Step& s : steps) {
    // Wine's browser, under load, may not show a folder at all the first
    // time; as a user would, cancel and browse again (at most three times).
    bool matched = false;
    for (int attempt = 0; attempt < 3 && !matched; ++attempt) {
      SetText(page, IDC_PATH_EDIT, L"typed group");
      BrowserAnswerer browser(s.pick, s.caret);
      EXPECT_TRUE(Click(page, IDC_BROWSE));
      matched = browser.Matched();
    }
    EXPECT_TRUE(matched) << "the browser never showed " << Narrow(s.pick);
    EXPECT_EQ(Narrow(Text(page, IDC_PATH_EDIT)), s.shown) << Narrow(s.pick);
    EXPECT_EQ(Narrow(gInstallState.GroupName), s.shown);
  }
  RemoveDirectoryW(a.c_str());
  RemoveDirectoryW(b.c_str());
}

TEST(ShortcutPage, GroupsWhoseLinksCannotBeWrittenAreRefused) {
  FrameForTest frame;
  HWND page = ToShortcutPage();
  ASSERT_EQ(VisiblePage(), page);
  const std::wstring groups[] = {
      std::wstring(187, L'g'),  // its uninstaller link passes 259 units
      L"CON", L"Tools\\nul.txt", L"Group ", L"Group.", L"Tools \\Taviro", L"..\\x",
  };
  for (const std::wstring& group : groups) {
    SCOPED_TRACE(Narrow(group.substr(0, 20)));
    wcscpy(gInstallState.GroupName, L"unchanged");
    SetText(page, IDC_PATH_EDIT, group);
    std::vector<std::string> seen;
    {
      BoxAnswerer boxes(IDOK);
      EXPECT_TRUE(Click(page, IDC_INSTALL));
      seen = boxes.Seen();
    }
    EXPECT_EQ(seen, std::vector<std::string>{kBadGroup});
    EXPECT_EQ(VisiblePage(), page);
    EXPECT_EQ(gWizard.ProgressPage, nullptr) << "nothing installed";
    EXPECT_STREQ(gInstallState.GroupName, L"unchanged");
    EXPECT_EQ(Narrow(Text(page, IDC_PATH_EDIT)), Narrow(group)) << "the text stays";
  }
}

// The limit itself, on both sides: Programs folder + "\" + group + "\御载"
// + product name + ".lnk" within 259 units.
TEST(ShortcutPage, LinksFitUpToTheirLastUnit) {
  wchar_t programs[MAX_PATH];
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, programs, CSIDL_PROGRAMS, FALSE));
  size_t longest = 259 - wcslen(programs) - 1 - (3 + wcslen(gSetupProfile.ProductName) + 4);
  const int desktop = CSIDL_DESKTOPDIRECTORY;
  EXPECT_TRUE(ShortcutLinksFit(programs, std::wstring(longest, L'g').c_str(), false, desktop));
  EXPECT_FALSE(ShortcutLinksFit(programs, std::wstring(longest + 1, L'g').c_str(), false, desktop));
  EXPECT_TRUE(ShortcutLinksFit(programs, L"Tavirov2.0", true, desktop));
}

// From Install to the finish page with a typed group, no desktop icon, and
// the demo payload this test program carries.
// The frame's close box as the system menu has it once the progress page
// has taken each WM_RUNTIME_WAIT: "begins" (1) or "ends" (0), then
// "greyed" or "enabled".
std::vector<std::string> gCloseBoxStates;
LRESULT CALLBACK AfterRuntimeWait(int code, WPARAM wParam, LPARAM lParam) {
  const CWPRETSTRUCT* m = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && m->message == WM_RUNTIME_WAIT && m->hwnd == gWizard.ProgressPage) {
    UINT state = GetMenuState(GetSystemMenu(gWizard.Frame, FALSE), SC_CLOSE, MF_BYCOMMAND);
    gCloseBoxStates.push_back(std::string(m->wParam != 0 ? "begins " : "ends ") +
                              ((state & MF_GRAYED) != 0 ? "greyed" : "enabled"));
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(Installation, InstallRunsTheWorkerToTheFinishPage) {
  std::wstring base = Scratch(L"wizard-install");
  std::wstring installDir = base + L"\\Taviro\\";
  std::wstring cwd = base + L"\\cwd";
  CreateDirectoryW(cwd.c_str(), nullptr);
  wchar_t before[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  SetCurrentDirectoryW(cwd.c_str());  // where location-0 files land
  BoxAnswerer boxes(IDOK);            // the runtime notice
  {
    FrameForTest frame;
    HWND folder = ToFolderPage();
    SetText(folder, IDC_PATH_EDIT, installDir);
    EXPECT_TRUE(Click(folder, IDC_NEXT));
    HWND page = gWizard.ShortcutPage;
    SetText(page, IDC_PATH_EDIT, L"MyGroup");
    EXPECT_TRUE(Click(page, IDC_DESKTOP_ICON));  // untick
    // The close box is offered while the runtime installer is waited for,
    // and greyed again after it while files are still written.
    gCloseBoxStates.clear();
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROCRET, AfterRuntimeWait, nullptr, GetCurrentThreadId());
    EXPECT_TRUE(Click(page, IDC_INSTALL));
    HWND progress = gWizard.ProgressPage;
    EXPECT_EQ(GetFocus(), progress) << "the progress page keeps the focus on itself";

    // While the worker reads the state, nothing of the pages left behind
    // runs, and the progress page ignores Cancel however it arrives.
    SetText(page, IDC_PATH_EDIT, L"bad|group");
    {
      BrowserAnswerer browser(L"");
      const std::pair<HWND, int> commands[] = {{page, IDC_INSTALL}, {page, IDC_BROWSE},
                                               {page, IDC_BACK},    {page, IDCANCEL},
                                               {folder, IDC_NEXT},  {progress, IDCANCEL},
                                               {progress, IDOK}};
      for (auto [target, id] : commands) {
        PostMessageW(target, WM_COMMAND, id, 0);
        Pump();
        EXPECT_EQ(VisiblePage(), progress) << id;
      }
      EXPECT_FALSE(browser.Answered()) << "no browser was opened";
    }

    EXPECT_STREQ(gInstallState.GroupName, L"MyGroup");
    EXPECT_EQ(Narrow(gInstallState.StartMenuDir),
              Narrow(std::wstring(gInstallState.ProgramsDir) + L"\\MyGroup"));
    EXPECT_EQ(gInstallState.CreateDesktopIcon, 0);
    ASSERT_NE(gWizard.ProgressPage, nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(gWizard.ProgressPage, IDCANCEL)));
    EXPECT_TRUE(FolderExists(installDir.c_str()));

    // Closing is refused while the worker runs.
    SendMessageW(gWizard.Frame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(gWizard.Frame));
    for (int i = 0; i < 1200 && gWizard.FinishPage == nullptr; ++i) Pump(50);
    UnhookWindowsHookEx(hook);
    ASSERT_NE(gWizard.FinishPage, nullptr) << "no WM_INSTALL_DONE within 60 s";
    EXPECT_EQ(gCloseBoxStates, (std::vector<std::string>{"begins enabled", "ends greyed"}));
    EXPECT_EQ(VisiblePage(), gWizard.FinishPage);
    EXPECT_EQ(GetFocus(), GetDlgItem(gWizard.FinishPage, IDOK));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(gWizard.ProgressPage, IDCANCEL)));
    EXPECT_EQ(SendMessageW(GetDlgItem(gWizard.FinishPage, IDC_LAUNCH), BM_GETCHECK, 0, 0),
              BST_UNCHECKED);
    EXPECT_TRUE(Exists(installDir + L"Quelmar.exe"));
    EXPECT_TRUE(Exists(installDir + L"bin\\QmCore.dll"));
    EXPECT_TRUE(Exists(std::wstring(gInstallState.StartMenuDir) + L"\\Taviro.lnk"));
    // And allowed once it is done.
    SendMessageW(gWizard.Frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(gWizard.Frame));
  }
  EXPECT_EQ(boxes.Seen(), (std::vector<std::string>{"提示|为了程序能正常运行，即将安装运行库..."}));
  SetCurrentDirectoryW(before);
  RemoveTree(base);
}

}  // namespace
