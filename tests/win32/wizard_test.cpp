// The real frame and pages, created from the real resources in this test
// program and operated as a user would.
#include <windows.h>
#include <commdlg.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include "frame.h"
#include "licence_page.h"
#include "navigation.h"
#include "resource_ids.h"
#include "setup_modes.h"
#include "wizard_state.h"
#include "wizard_test_util.h"

using testutil::BoxAnswerer;
using testutil::Click;
using testutil::Exists;
using testutil::FrameForTest;
using testutil::Narrow;
using testutil::Plant;
using testutil::Pump;
using testutil::VisiblePage;

namespace {

class Wizard : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(gWizard.Frame, nullptr); }
  HWND ToLicence() {
    EXPECT_TRUE(Click(gWizard.WelcomePage, IDC_NEXT));
    return gWizard.LicencePage;
  }
  FrameForTest frame_;
};

TEST_F(Wizard, FrameStandsWhereItShouldWithTheWelcomePageFillingIt) {
  RECT r;
  GetWindowRect(gWizard.Frame, &r);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 200);
  EXPECT_EQ(r.right - r.left, 490) << "at 96 DPI";
  EXPECT_EQ(r.bottom - r.top, 340);
  wchar_t title[64];
  GetWindowTextW(gWizard.Frame, title, 64);
  EXPECT_STREQ(title, L"Taviro安装程序");
  wchar_t cls[64];
  GetClassNameW(gWizard.Frame, cls, 64);
  EXPECT_STREQ(cls, L"Taviro安装程序");
  EXPECT_EQ(GetWindowLongW(gWizard.Frame, GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);

  ASSERT_EQ(VisiblePage(), gWizard.WelcomePage);
  RECT client, page;
  GetClientRect(gWizard.Frame, &client);
  GetWindowRect(gWizard.WelcomePage, &page);
  MapWindowPoints(nullptr, gWizard.Frame, reinterpret_cast<POINT*>(&page), 2);
  EXPECT_LE(page.left, 0);
  EXPECT_LE(page.top, 0);
  EXPECT_GE(page.right, client.right);
  EXPECT_GE(page.bottom, client.bottom);
  EXPECT_NE(SendMessageW(gWizard.WelcomePage, WM_GETICON, ICON_BIG, 0), 0) << "the page's own icon";
}

// Selects the first occurrence of `text` and returns its character and
// paragraph formats.
struct Format {
  bool found = false;
  CHARFORMAT2W chars{};
  PARAFORMAT2 para{};
};
Format FormatOf(HWND edit, const wchar_t* text) {
  Format f;
  FINDTEXTEXW find{};
  find.chrg.cpMin = 0;
  find.chrg.cpMax = -1;
  find.lpstrText = text;
  LRESULT at = SendMessageW(edit, EM_FINDTEXTEXW, FR_DOWN, reinterpret_cast<LPARAM>(&find));
  if (at < 0) return f;
  f.found = true;
  SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&find.chrgText));
  f.chars.cbSize = sizeof f.chars;
  SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f.chars));
  f.para.cbSize = sizeof f.para;
  SendMessageW(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&f.para));
  return f;
}

TEST_F(Wizard, NextShowsTheFormattedLicence) {
  HWND licence = ToLicence();
  ASSERT_NE(licence, nullptr);
  EXPECT_EQ(VisiblePage(), licence);
  EXPECT_NE(gWizard.RichEdit, nullptr);
  HWND edit = GetDlgItem(licence, IDC_LICENCE_TEXT);
  wchar_t text[2048] = L"";
  GetWindowTextW(edit, text, 2048);
  std::string shown = Narrow(text);
  EXPECT_EQ(shown.find("Taviro安装许可协议"), 0u) << shown;
  EXPECT_NE(shown.find("1.　本软件为免费软件"), std::string::npos) << shown;
  EXPECT_NE(shown.find("2.　除法律允许的情况外"), std::string::npos) << shown;

  Format title = FormatOf(edit, L"Taviro安装许可协议");
  ASSERT_TRUE(title.found);
  EXPECT_TRUE(title.chars.dwEffects & CFE_BOLD);
  EXPECT_EQ(title.chars.yHeight, 280) << "14 points, in twips";
  EXPECT_EQ(title.para.wAlignment, PFA_CENTER);

  Format clause = FormatOf(edit, L"本软件为免费软件");
  ASSERT_TRUE(clause.found);
  EXPECT_FALSE(clause.chars.dwEffects & CFE_BOLD);
  EXPECT_EQ(Narrow(clause.chars.szFaceName), "宋体");

  Format address = FormatOf(edit, L"ondix.example");
  ASSERT_TRUE(address.found);
  EXPECT_EQ(address.chars.crTextColor, RGB(0, 0, 255));
  EXPECT_FALSE(address.chars.dwEffects & CFE_AUTOCOLOR);
  EXPECT_TRUE(address.chars.dwEffects & CFE_UNDERLINE);
  EXPECT_EQ(address.para.wAlignment, PFA_RIGHT);
}

INT_PTR CALLBACK PlainPage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Every text label of every page holds its text whole in the page's font at
// this display's scale: measured as the label draws it (word breaks, its
// own width), it needs no more width or height than the label has.
TEST_F(Wizard, EveryLabelHoldsItsText) {
  ToLicence();  // the rich edit class the licence page needs is there now
  for (int id : {IDD_WELCOME, IDD_LICENCE, IDD_FOLDER, IDD_SHORTCUT, IDD_PROGRESS, IDD_FINISH}) {
    HWND page = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), gWizard.Frame,
                                   PlainPage, 0);
    ASSERT_NE(page, nullptr) << id;
    HDC dc = GetDC(page);
    HGDIOBJ before = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(page, WM_GETFONT, 0, 0)));
    for (HWND c = GetWindow(page, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
      wchar_t cls[16] = L"", text[256] = L"";
      GetClassNameW(c, cls, 16);
      const LONG style = GetWindowLongW(c, GWL_STYLE);
      if (lstrcmpiW(cls, L"Static") != 0 || (style & SS_TYPEMASK) != SS_LEFT ||
          GetWindowTextW(c, text, 256) == 0)
        continue;
      RECT box;
      GetClientRect(c, &box);
      RECT need = {0, 0, box.right, 0};
      DrawTextW(dc, text, -1, &need, DT_CALCRECT | DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK |
                                         ((style & SS_NOPREFIX) != 0 ? DT_NOPREFIX : 0));
      EXPECT_LE(need.right, box.right) << "page " << id << ": " << Narrow(text);
      EXPECT_LE(need.bottom, box.bottom) << "page " << id << ": " << Narrow(text);
    }
    SelectObject(dc, before);
    ReleaseDC(page, dc);
    DestroyWindow(page);
  }
}

// The footer shows the product's web address without its scheme: any `web`
// of up to 40 characters (33 after "http://") is shown whole, measured as
// the label draws it, in the page's font at 96, 144 and 192 DPI. The other
// scales are the page's own font made at that size, with the dialog units
// it gives; at this display's scale that is the footer as it stands.
TEST_F(Wizard, FooterHoldsAnyWebAddressOfFortyCharacters) {
  HWND page = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_WELCOME),
                                 gWizard.Frame, PlainPage, 0);
  ASSERT_NE(page, nullptr);
  HWND footer = GetWindow(GetWindow(page, GW_CHILD), GW_HWNDLAST);  // it closes every page
  ASSERT_TRUE(footer != nullptr && (GetWindowLongW(footer, GWL_STYLE) & WS_DISABLED) != 0);
  RECT units = {0, 0, 4, 8}, box;
  MapDialogRect(page, &units);  // one dialog unit across and down, times 4 and 8
  GetClientRect(footer, &box);
  LOGFONTW font;
  ASSERT_NE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(page, WM_GETFONT, 0, 0)), sizeof font,
                       &font),
            0);
  HDC screen = GetDC(nullptr);
  const int displayDpi = GetDeviceCaps(screen, LOGPIXELSY);
  const int widthUnits = MulDiv(box.right, 4, units.right);
  const int heightUnits = MulDiv(box.bottom, 8, units.bottom);
  const std::wstring texts[] = {
      L"harborlane.example/inkwell/setup",  // 32 after https://
      L"www.kestrel-works.example/d/vendra", L"kestrel.example/?a=1&b=2&c=3&d=45",
      std::wstring(33, L'w'), std::wstring(33, L'm'),  // the widest letters
  };
  for (int dpi : {96, 144, 192}) {
    LOGFONTW scaled = font;
    scaled.lfHeight = MulDiv(font.lfHeight, dpi, displayDpi);
    HFONT made = CreateFontIndirectW(&scaled);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ before = SelectObject(dc, made);
    // The dialog manager's base units: the average width of the 52 letters,
    // rounded, and the font's height.
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    SIZE letters;
    GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
    const LONG cx = (letters.cx / 26 + 1) / 2, cy = metrics.tmHeight;
    RECT label = {0, 0, MulDiv(widthUnits, cx, 4), MulDiv(heightUnits, cy, 8)};
    if (dpi == displayDpi) {
      EXPECT_EQ(label.right, box.right) << "the scaled footer is the real one";
      EXPECT_EQ(label.bottom, box.bottom);
    }
    for (const std::wstring& text : texts) {
      RECT need = {0, 0, label.right, 0};
      DrawTextW(dc, text.c_str(), -1, &need,
                DT_CALCRECT | DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK | DT_NOPREFIX);
      EXPECT_LE(need.right, label.right) << dpi << " DPI: " << Narrow(text);
      EXPECT_LE(need.bottom, label.bottom) << dpi << " DPI: " << Narrow(text);
    }
    SelectObject(dc, before);
    DeleteDC(dc);
    DeleteObject(made);
  }
  ReleaseDC(nullptr, screen);
  DestroyWindow(page);
}

// By its full path in the system folder, never by a search by name that
// would offer a library planted beside the program: this test program,
// copied beside a planted RICHED32.DLL, shows the licence.
TEST(RichEditLibrary, ComesFromTheSystemFolderNotFromBesideTheProgram) {
  const std::wstring plant = testutil::Scratch(L"plant");
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  ASSERT_TRUE(n > 0 && n < MAX_PATH);
  const std::wstring copy = plant + L"\\licence_check.exe";
  ASSERT_TRUE(CopyFileW(self, copy.c_str(), FALSE));
  ASSERT_TRUE(Plant(plant, L"RICHED32.DLL"));

  testutil::PreferPlantedLibraries overrides(L"licence_check.exe", {L"riched32"});
  testutil::Started check(copy, L"--gtest_filter=Wizard.NextShowsTheFormattedLicence", plant);
  ASSERT_TRUE(check.ok);
  EXPECT_TRUE(check.Wait(60000));
  DWORD code = check.ExitCode();
  check.End();
  EXPECT_FALSE(Exists(plant + L"\\RICHED32.DLL.loaded")) << "the planted library was loaded";
  EXPECT_EQ(code, 0u) << "the licence was not shown";
  testutil::RemoveTree(plant);
}

TEST_F(Wizard, LicenceRefusesToGoOnWithoutTheTick) {
  BoxAnswerer boxes(IDOK);
  HWND licence = ToLicence();
  HWND agree = GetDlgItem(licence, IDC_AGREE);
  EXPECT_EQ(SendMessageW(agree, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  const std::string refusal = "提示|你必须要同意安装协议，才能继续安装!";

  EXPECT_TRUE(Click(licence, IDC_NEXT));
  EXPECT_EQ(VisiblePage(), licence);
  EXPECT_TRUE(Click(licence, IDC_AGREE));
  EXPECT_TRUE(Click(licence, IDC_AGREE));  // ticked, then unticked again
  EXPECT_TRUE(Click(licence, IDC_NEXT));
  EXPECT_EQ(VisiblePage(), licence);
  EXPECT_EQ(gWizard.FolderPage, nullptr);
  EXPECT_EQ(boxes.Seen(), (std::vector<std::string>{refusal, refusal}));

  EXPECT_TRUE(Click(licence, IDC_AGREE));
  EXPECT_TRUE(Click(licence, IDC_NEXT));
  ASSERT_NE(gWizard.FolderPage, nullptr);
  EXPECT_EQ(VisiblePage(), gWizard.FolderPage);
  EXPECT_EQ(boxes.Seen().size(), 2u);
}

// Next runs once per visit: a second Next that arrives while the refusal
// box is open (the box's own loop lets posted clicks through) shows no
// second box.
TEST_F(Wizard, ASecondNextWhileTheRefusalIsOpenDoesNothing) {
  BoxAnswerer boxes(IDOK);
  HWND licence = ToLicence();
  PostMessageW(licence, WM_COMMAND, IDC_NEXT, 0);
  PostMessageW(licence, WM_COMMAND, IDC_NEXT, 0);
  Pump(500);
  EXPECT_EQ(boxes.Seen(), (std::vector<std::string>{"提示|你必须要同意安装协议，才能继续安装!"}));
  EXPECT_EQ(VisiblePage(), licence);
}

TEST_F(Wizard, BackShowsThePredecessorAsItWasLeft) {
  HWND licence = ToLicence();
  EXPECT_TRUE(Click(licence, IDC_AGREE));
  EXPECT_TRUE(Click(licence, IDC_NEXT));
  HWND folder = gWizard.FolderPage;
  ASSERT_NE(folder, nullptr);

  EXPECT_TRUE(Click(folder, IDC_BACK));
  EXPECT_EQ(VisiblePage(), licence);
  EXPECT_EQ(SendMessageW(GetDlgItem(licence, IDC_AGREE), BM_GETCHECK, 0, 0), BST_CHECKED);
  HMODULE richEdit = gWizard.RichEdit;
  EXPECT_TRUE(Click(licence, IDC_BACK));
  EXPECT_EQ(VisiblePage(), gWizard.WelcomePage);

  // Forward again: the same pages, not new ones, and no second library load.
  EXPECT_TRUE(Click(gWizard.WelcomePage, IDC_NEXT));
  EXPECT_EQ(gWizard.LicencePage, licence);
  EXPECT_EQ(gWizard.RichEdit, richEdit);
  EXPECT_TRUE(Click(licence, IDC_NEXT));
  EXPECT_EQ(gWizard.FolderPage, folder);
  EXPECT_EQ(VisiblePage(), folder);
}

TEST_F(Wizard, CancelAnsweredNoKeepsEverything) {
  BoxAnswerer boxes(IDNO);
  HWND licence = ToLicence();
  EXPECT_TRUE(Click(licence, IDC_AGREE));
  for (HWND page : {gWizard.LicencePage, gWizard.WelcomePage}) {
    ShowWindow(VisiblePage(), SW_HIDE);
    ShowWindow(page, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(Click(page, IDCANCEL));
    EXPECT_EQ(VisiblePage(), page);
  }
  EXPECT_EQ(SendMessageW(GetDlgItem(licence, IDC_AGREE), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(boxes.Seen(), (std::vector<std::string>{"提示:|你确定要退出安装程序吗?",
                                                    "提示:|你确定要退出安装程序吗?"}));
}

// After every page change, forward and back, the focus is on the new page:
// its edit box with the whole text selected, or its default button. (The
// focus at the start comes with the frame's activation, which a test process
// among others does not always get: the end-to-end keyboard scenario has it.)
TEST_F(Wizard, FocusGoesToTheShownPageOnEveryChange) {
  struct Step {
    HWND WizardState::*from;
    int press;
    HWND WizardState::*shown;
    int focus;
  } const steps[] = {
      {&WizardState::WelcomePage, IDC_NEXT, &WizardState::LicencePage, IDC_NEXT},
      {&WizardState::LicencePage, IDC_BACK, &WizardState::WelcomePage, IDC_NEXT},
      {&WizardState::WelcomePage, IDC_NEXT, &WizardState::LicencePage, IDC_NEXT},
      {&WizardState::LicencePage, IDC_AGREE, &WizardState::LicencePage, IDC_AGREE},
      {&WizardState::LicencePage, IDC_NEXT, &WizardState::FolderPage, IDC_PATH_EDIT},
      {&WizardState::FolderPage, IDC_BACK, &WizardState::LicencePage, IDC_NEXT},
      {&WizardState::LicencePage, IDC_NEXT, &WizardState::FolderPage, IDC_PATH_EDIT},
      {&WizardState::FolderPage, IDC_NEXT, &WizardState::ShortcutPage, IDC_PATH_EDIT},
      {&WizardState::ShortcutPage, IDC_BACK, &WizardState::FolderPage, IDC_PATH_EDIT},
      {&WizardState::FolderPage, IDC_NEXT, &WizardState::ShortcutPage, IDC_PATH_EDIT},
  };
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    EXPECT_TRUE(Click(gWizard.*s.from, s.press));
    HWND page = gWizard.*s.shown;
    ASSERT_EQ(VisiblePage(), page);
    HWND focus = GetFocus();
    EXPECT_EQ(focus, GetDlgItem(page, s.focus)) << "focus on control " << GetDlgCtrlID(focus);
    if (s.focus == IDC_PATH_EDIT) {
      DWORD start = 1, end = 0;
      SendMessageW(focus, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      EXPECT_EQ(start, 0u);
      EXPECT_EQ(end, static_cast<DWORD>(GetWindowTextLengthW(focus)));
      EXPECT_GT(end, 0u);
    }
  }
}

TEST_F(Wizard, FrameRefusesToCloseWhileInstalling) {
  SetInstallRunning(true);
  HMENU menu = GetSystemMenu(gWizard.Frame, FALSE);
  EXPECT_TRUE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
  SendMessageW(gWizard.Frame, WM_CLOSE, 0, 0);
  SendMessageW(gWizard.Frame, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(IsWindow(gWizard.Frame));
  SetInstallRunning(false);
  EXPECT_FALSE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
  {
    // On the welcome page closing asks as Cancel does; No keeps the frame.
    BoxAnswerer boxes(IDNO);
    SendMessageW(gWizard.Frame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(gWizard.Frame));
    EXPECT_EQ(VisiblePage(), gWizard.WelcomePage);
    EXPECT_EQ(boxes.Seen(), (std::vector<std::string>{"提示:|你确定要退出安装程序吗?"}));
  }
  // With no page of the first four on screen (the finish page's case), it
  // closes.
  ShowWindow(gWizard.WelcomePage, SW_HIDE);
  SendMessageW(gWizard.Frame, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(gWizard.Frame));
}

// From its start the program looks for libraries in the system folder
// alone: one planted beside it is never found by name.
TEST(SetupStart, LibrariesBesideTheProgramAreNotFoundByName) {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  ASSERT_TRUE(n > 0 && n < MAX_PATH);
  std::wstring folder(self, wcsrchr(self, L'\\'));
  const std::wstring name = L"taviro-planted-" + std::to_wstring(GetCurrentProcessId()) + L".dll";
  const std::wstring marker = folder + L"\\" + name + L".loaded";
  ASSERT_TRUE(Plant(folder, name));
  LoadLibraryW(name.c_str());
  EXPECT_TRUE(Exists(marker)) << "before the start, a search by name finds it";
  DeleteFileW(marker.c_str());

  gWizard = WizardState{};
  PostQuitMessage(0);  // the program's loop ends as soon as it runs
  RunSetup(GetModuleHandleW(nullptr));
  LoadLibraryW(name.c_str());
  EXPECT_FALSE(Exists(marker)) << "the planted library was loaded";

  if (IsWindow(gWizard.Frame)) DestroyWindow(gWizard.Frame);
  Pump();
  gWizard = WizardState{};
  DeleteFileW(marker.c_str());
  DeleteFileW((folder + L"\\" + name).c_str());
}

// A document far larger than one offer of the control's reader streams
// whole, in as many calls as it takes.
TEST(LicenceStream, DocumentOfAnySizeStreamsWhole) {
  LoadLibraryW(L"RICHED32.DLL");
  HWND edit = CreateWindowExW(0, L"RichEdit20W", L"", ES_MULTILINE, 0, 0, 300, 200, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(edit, nullptr);
  SendMessageW(edit, EM_EXLIMITTEXT, 0, 4 << 20);
  std::string rtf = "{\\rtf1\\ansi\\ansicpg936 ";
  for (int i = 0; i < 20000; ++i) rtf += "line " + std::to_string(i) + "\\par ";
  rtf += "last}";
  ASSERT_GT(rtf.size(), 200000u);
  LicenceStream stream = {reinterpret_cast<const BYTE*>(rtf.data()), static_cast<DWORD>(rtf.size()), 0};
  StreamLicence(edit, &stream);
  EXPECT_EQ(stream.Position, stream.Size);
  int length = GetWindowTextLengthW(edit);
  std::wstring text(length + 1, L'\0');
  GetWindowTextW(edit, &text[0], length + 1);
  EXPECT_NE(text.find(L"line 19999"), std::wstring::npos);
  EXPECT_NE(text.find(L"last"), std::wstring::npos);
  DestroyWindow(edit);
}

}  // namespace
