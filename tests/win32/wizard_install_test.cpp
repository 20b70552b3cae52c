// The folder, shortcut, progress and finish pages, in-process on the real
// pages: typed and browsed folders, groups, and a whole installation.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "file_system.h"
#include "install_worker.h"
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

std::wstring Scratch(const wchar_t* what) {
  std::wstring dir = L"C:\\taviro-" + std::wstring(what) + L"-" + std::to_wstring(GetCurrentProcessId());
  RemoveTree(dir);
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

TEST(FolderPage, ProposesTheWindowsDriveAndTakesOnlyUsableFolders) {
  FrameForTest frame;
  HWND folder = ToFolderPage();
  ASSERT_EQ(VisiblePage(), folder);
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  EXPECT_EQ(Narrow(Text(folder, IDC_PATH_EDIT)),
            Narrow(std::wstring(windows, 3) + L"Program Files\\ONDIX_soft\\"));

  BoxAnswerer boxes(IDOK);
  struct Case {
    std::wstring typed;
    const wchar_t* stored;  // nullptr: refused
  } const cases[] = {
      {L"D:\\Apps", L"D:\\Apps\\"},
      {L"D:\\Apps\\", L"D:\\Apps\\"},
      {L"", nullptr},
      {L"Apps", nullptr},
      {L"D:\\A|b", nullptr},
      {L"D:\\" + std::wstring(297, L'a'), nullptr},  // 300 characters: refused, not cut
      {L"D:\\" + std::wstring(252, L'a'), nullptr},  // no room for its "\"
  };
  size_t refusals = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.typed.substr(0, 20)));
    wcscpy(gInstallState.InstallDir, L"unchanged");
    SetText(folder, IDC_PATH_EDIT, c.typed);
    EXPECT_TRUE(Click(folder, IDC_NEXT));
    if (c.stored == nullptr) {
      ++refusals;
      EXPECT_EQ(VisiblePage(), folder);
      EXPECT_STREQ(gInstallState.InstallDir, L"unchanged");
      EXPECT_EQ(Narrow(Text(folder, IDC_PATH_EDIT)), Narrow(c.typed)) << "the text stays";
    } else {
      EXPECT_STREQ(gInstallState.InstallDir, c.stored);
      ASSERT_EQ(VisiblePage(), gWizard.ShortcutPage);
      EXPECT_TRUE(Click(gWizard.ShortcutPage, IDC_BACK));
      EXPECT_EQ(VisiblePage(), folder);
    }
  }
  EXPECT_EQ(boxes.Seen(), std::vector<std::string>(refusals, kBadFolder));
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
  HWND folder = ToFolderPage();
  SetText(folder, IDC_PATH_EDIT, L"C:\\taviro-unused\\");
  EXPECT_TRUE(Click(folder, IDC_NEXT));
  HWND page = gWizard.ShortcutPage;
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

// From Install to the finish page with a typed group, no desktop icon, and
// the demo payload this test program carries.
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
    ASSERT_NE(gWizard.FinishPage, nullptr) << "no WM_INSTALL_DONE within 60 s";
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
