// The built setup program as its own process: how it ends.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>


#include "file_system.h"
#include "payload_test_util.h"
#include "resource_ids.h"
#include "win32_test_util.h"

namespace {

struct Found {
  DWORD process;
  HWND frame;
};

BOOL CALLBACK FindFrame(HWND window, LPARAM param) {
  Found* f = reinterpret_cast<Found*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t title[64] = L"";
  GetWindowTextW(window, title, 64);
  if (process == f->process && IsWindowVisible(window) && wcscmp(title, L"Taviro安装程序") == 0) {
    f->frame = window;
    return FALSE;
  }
  return TRUE;
}

HWND VisiblePage(HWND frame) {
  for (HWND c = GetWindow(frame, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c)) return c;
  return nullptr;
}

BOOL CALLBACK FindBox(HWND window, LPARAM param) {
  Found* f = reinterpret_cast<Found*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == f->process && IsWindowVisible(window) && GetDlgItem(window, 0xFFFF) != nullptr) {
    f->frame = window;
    return FALSE;
  }
  return TRUE;
}

// The window of `process` that `find` yields now, if any.
HWND FindNow(DWORD process, WNDENUMPROC find) {
  Found f = {process, nullptr};
  EnumWindows(find, reinterpret_cast<LPARAM>(&f));
  return f.frame;
}

// Polls `find` until it yields a window, for at most ten seconds.
HWND WaitFor(DWORD process, WNDENUMPROC find) {
  for (int i = 0; i < 200; ++i) {
    if (HWND window = FindNow(process, find)) return window;
    Sleep(50);
  }
  return nullptr;
}

// What the program started for a test (the runtime installer, the
// installed program) ends with the test.
void EndWhatTheSetupStarted(ULONGLONG since) {
  for (const wchar_t* name : {L"Quelmar.exe", L"vcredist_x86.exe"})
    testutil::EndProcessesStartedSince(name, since);
}

class SetupProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = testutil::Now();
    testutil::ForgetUrlScheme();
    std::wstring exe = program_.empty() ? testutil::FromUnixPath(TAVIRO_SETUP_EXE) : program_;
    std::wstring line = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    ASSERT_TRUE(CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                               currentFolder_.empty() ? nullptr : currentFolder_.c_str(), &si,
                               &info_));
    frame_ = WaitFor(info_.dwProcessId, FindFrame);
    ASSERT_NE(frame_, nullptr);
    for (int i = 0; i < 100 && VisiblePage(frame_) == nullptr; ++i) Sleep(50);
  }
  void TearDown() override {
    TerminateProcess(info_.hProcess, 99);
    WaitForSingleObject(info_.hProcess, 5000);
    CloseHandle(info_.hProcess);
    CloseHandle(info_.hThread);
    EndWhatTheSetupStarted(start_);
  }
  DWORD ExitCode() {
    EXPECT_EQ(WaitForSingleObject(info_.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 12345;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }
  void Press(int id) {
    HWND button = GetDlgItem(VisiblePage(frame_), id);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(IsWindowEnabled(button));
    PostMessageW(button, BM_CLICK, 0, 0);
  }
  PROCESS_INFORMATION info_{};
  HWND frame_ = nullptr;
  std::wstring program_;  // the built program when empty
  std::wstring currentFolder_;  // the program's: the test's when empty
  ULONGLONG start_ = 0;
};

// A box of `process` with that caption and text, within ten seconds.
HWND WaitForBox(DWORD process, const wchar_t* caption, const wchar_t* text) {
  HWND box = WaitFor(process, FindBox);
  if (box == nullptr) return nullptr;
  wchar_t seenCaption[32] = L"", seenText[1024] = L"";
  GetWindowTextW(box, seenCaption, 32);
  GetDlgItemTextW(box, 0xFFFF, seenText, 1024);
  EXPECT_STREQ(seenCaption, caption);
  EXPECT_STREQ(seenText, text);
  return box;
}

TEST_F(SetupProcess, CancelAnsweredYesEndsWith1602) {
  Press(IDCANCEL);
  HWND box = WaitForBox(info_.dwProcessId, L"提示:", L"你确定要退出安装程序吗?");
  ASSERT_NE(box, nullptr);
  PostMessageW(GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
  EXPECT_EQ(ExitCode(), 1602u);
}

// Before the installation, closing the frame asks as Cancel does.
TEST_F(SetupProcess, ClosingTheFrameAsksAndYesEndsWith1602) {
  Press(IDC_NEXT);  // to the licence page: the rich edit library is loaded
  for (int i = 0; i < 100; ++i) {
    HWND page = VisiblePage(frame_);
    if (page != nullptr && GetDlgItem(page, IDC_AGREE) != nullptr) break;
    Sleep(50);
  }
  ASSERT_NE(GetDlgItem(VisiblePage(frame_), IDC_AGREE), nullptr);
  PostMessageW(frame_, WM_CLOSE, 0, 0);
  HWND box = WaitForBox(info_.dwProcessId, L"提示:", L"你确定要退出安装程序吗?");
  ASSERT_NE(box, nullptr);
  PostMessageW(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
  for (int i = 0; i < 100 && IsWindow(box); ++i) Sleep(50);
  EXPECT_EQ(WaitForSingleObject(info_.hProcess, 300), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_NE(GetDlgItem(VisiblePage(frame_), IDC_AGREE), nullptr) << "No left the licence page";
  PostMessageW(frame_, WM_CLOSE, 0, 0);
  box = WaitForBox(info_.dwProcessId, L"提示:", L"你确定要退出安装程序吗?");
  ASSERT_NE(box, nullptr);
  PostMessageW(GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
  EXPECT_EQ(ExitCode(), 1602u) << "not a crash on unloading the library";
}

// While one setup shows its wizard, a second writes nothing, its log
// included: silent, it ends with 1618 at once; interactive, it says why.
TEST_F(SetupProcess, ASecondSetupEndsWith1618) {
  std::wstring base = testutil::Scratch(L"second");
  std::wstring exe = testutil::FromUnixPath(TAVIRO_SETUP_EXE);
  {
    testutil::Started silent(exe, L"/S /LOG=" + base + L"\\second.log /D=" + base + L"\\Taviro",
                             base);
    ASSERT_TRUE(silent.ok);
    EXPECT_TRUE(silent.Wait(20000));
    EXPECT_EQ(silent.ExitCode(), 1618u);
  }
  {
    testutil::Started interactive(exe, L"", base);
    ASSERT_TRUE(interactive.ok);
    HWND box = WaitForBox(interactive.info.dwProcessId, L"提示", L"安装程序已经在运行。");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(FindNow(interactive.info.dwProcessId, FindFrame), nullptr) << "a second wizard";
    PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(interactive.Wait(20000));
    EXPECT_EQ(interactive.ExitCode(), 1618u);
  }
  EXPECT_EQ(testutil::Listing(base), std::vector<std::wstring>{}) << "the second wrote";
  testutil::RemoveTree(base);
}

// The whole wizard in the real program, ended by Finish: with the launch
// box ticked the installed program runs afterwards.
class SetupToFinish : public SetupProcess {
 protected:
  void SetUp() override {
    MakeBase();
    SetupProcess::SetUp();
  }
  void MakeBase() {
    base_ = testutil::Scratch(L"finish");
  }
  void TearDown() override {
    SetupProcess::TearDown();
    testutil::RemoveTree(base_);
  }
  // Copies the built program into base_ with these DAT resources put in,
  // and makes that copy, run in base_, the program of the test.
  void UseCopyWith(const testutil::Resources& resources) {
    std::wstring exe = base_ + L"\\setup.exe";
    ASSERT_TRUE(
        testutil::CopyWithResources(testutil::FromUnixPath(TAVIRO_SETUP_EXE), exe, resources));
    program_ = exe;
    currentFolder_ = base_;
  }
  // Presses `id` once the visible page has it.
  void PressWhenThere(int id) {
    for (int i = 0; i < 100; ++i) {
      HWND button = GetDlgItem(VisiblePage(frame_), id);
      if (button != nullptr && IsWindowEnabled(button)) break;
      Sleep(50);
    }
    Press(id);
    Sleep(200);
  }
  void RunToProgressPage(const std::wstring& folder = L"\\Taviro\\") {
    PressWhenThere(IDC_NEXT);
    PressWhenThere(IDC_AGREE);
    PressWhenThere(IDC_NEXT);
    for (int i = 0; i < 100 && GetDlgItem(VisiblePage(frame_), IDC_BROWSE) == nullptr; ++i) Sleep(50);
    std::wstring dir = base_ + folder;
    SendMessageW(GetDlgItem(VisiblePage(frame_), IDC_PATH_EDIT), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(dir.c_str()));
    PressWhenThere(IDC_NEXT);
    PressWhenThere(IDC_INSTALL);
  }
  void RunToFinishPage() {
    RunToProgressPage();
    // The runtime notice comes during the installation; then the finish page.
    for (int i = 0; i < 1200 && GetDlgItem(VisiblePage(frame_), IDC_LAUNCH) == nullptr; ++i) {
      if (HWND box = FindNow(info_.dwProcessId, FindBox))
        PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
      Sleep(50);
    }
    ASSERT_NE(GetDlgItem(VisiblePage(frame_), IDC_LAUNCH), nullptr) << "no finish page";
  }
  std::wstring base_;
};

TEST_F(SetupToFinish, FinishWithoutTheLaunchBoxStartsNothing) {
  RunToFinishPage();
  PressWhenThere(IDOK);
  EXPECT_EQ(ExitCode(), 0u);
  Sleep(500);
  // Only what this test started: an earlier test's program is not its own.
  EXPECT_TRUE(testutil::ProcessesStartedSince(L"Quelmar.exe", start_).empty());
}

TEST_F(SetupToFinish, FinishWithTheLaunchBoxStartsTheInstalledProgram) {
  RunToFinishPage();
  PressWhenThere(IDC_LAUNCH);
  PressWhenThere(IDOK);
  EXPECT_EQ(ExitCode(), 0u);
  bool running = false;
  for (int i = 0; i < 100 && !(running = !testutil::ProcessesStartedSince(L"Quelmar.exe", start_).empty()); ++i)
    Sleep(50);
  EXPECT_TRUE(running) << "the installed program is not running";
}

// The frame closed on the finish page ends with what the installation came
// to: 2 after one in part (here the runtime installer failed), 0 after a
// whole one.
class SetupClosedOnFinish : public SetupToFinish,
                            public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    MakeBase();
    std::vector<uint8_t> payload = testutil::Pack({
        testutil::File(L"Quelmar.exe", "main", L"1"),
        testutil::File(L"vcredist_x86.exe",
                       testutil::ReadAll(testutil::FromUnixPath(TAVIRO_FAKE_RUNTIME_EXE)), L"0"),
    });
    UseCopyWith(
        {{kPayloadResourceId, payload}, {kPayloadDigestResourceId, testutil::DigestOf(payload)}});
    // Inherited by the setup program and by the runtime installer it starts.
    SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_MS", L"0");
    SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_EXIT", std::to_wstring(GetParam()).c_str());
    SetupProcess::SetUp();
    SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_MS", nullptr);
    SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_EXIT", nullptr);
  }
};

TEST_P(SetupClosedOnFinish, EndsWithTheInstallationsOutcome) {
  RunToFinishPage();
  PostMessageW(frame_, WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitCode(), GetParam() == 0 ? 0u : 2u);
}
INSTANTIATE_TEST_SUITE_P(RuntimeExitCode, SetupClosedOnFinish, ::testing::Values(0, 1603));

// A copy of the program with every library it, or the system on its behalf,
// loads after its start planted beside it (seen with WINEDEBUG=+loaddll over
// a whole installation). Each leaves a marker when loaded. Not planted: the
// libraries it imports and theirs, and uxtheme.dll, which Wine's user32
// loads while the process starts: all before the program's first
// instruction, where nothing of it can choose.
class PlantedLibraries : public SetupToFinish {
 protected:
  void SetUp() override {
    MakeBase();
    program_ = base_ + L"\\planted-setup.exe";
    ASSERT_TRUE(CopyFileW(testutil::FromUnixPath(TAVIRO_SETUP_EXE).c_str(), program_.c_str(), FALSE));
    for (const wchar_t* name : kNames) ASSERT_TRUE(testutil::Plant(base_, name));
    SetupProcess::SetUp();
  }
  static constexpr const wchar_t* kNames[] = {L"RICHED32.DLL", L"riched20.dll", L"usp10.dll",
                                              L"msimg32.dll"};
  testutil::PreferPlantedLibraries overrides_{
      L"planted-setup.exe", {L"riched32", L"riched20", L"usp10", L"msimg32"}};
};

TEST_F(PlantedLibraries, AWholeInstallationLoadsNoneOfThem) {
  RunToFinishPage();
  PressWhenThere(IDOK);
  EXPECT_EQ(ExitCode(), 0u);
  std::wstring loaded;
  for (const std::wstring& name : testutil::Listing(base_))
    if (name.size() > 7 && name.compare(name.size() - 7, 7, L".loaded") == 0) loaded += name + L" ";
  EXPECT_EQ(testutil::Narrow(loaded), "");
}

// A copy of the program with a damaged or missing payload: the box comes
// before any window of the wizard, and the program ends with exit code 1.
TEST(DamagedPayload, EndsBeforeTheWelcomePage) {
  std::wstring base = testutil::Scratch(L"damaged");
  std::vector<uint8_t> good = testutil::Pack({testutil::File(L"a.txt", "a", L"1")});
  std::vector<uint8_t> escaping = testutil::Pack({testutil::File(L"..\\..\\evil.txt", "e", L"1")});
  struct Case {
    const char* what;
    std::vector<uint8_t> payload;
    bool withResource;
  } const cases[] = {
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), true},
      {"a name that leaves its folder", escaping, true},
      {"no payload", {}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::wstring exe = base + L"\\setup.exe";
    // Without a payload: no resources at all; the check comes before
    // anything else needs them.
    testutil::Resources resources;
    if (k.withResource) resources.push_back({kPayloadResourceId, k.payload});
    ASSERT_TRUE(testutil::CopyWithResources(testutil::FromUnixPath(TAVIRO_SETUP_EXE), exe,
                                            resources, !k.withResource));
    HMODULE image = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(FindResourceExW(image, L"DAT", MAKEINTRESOURCEW(kPayloadResourceId),
                              kResourceLanguage) != nullptr,
              k.withResource);
    FreeLibrary(image);

    // Ended with the case: a program left running would hold the test's
    // output open.
    testutil::Started setup(exe, L"", base);
    ASSERT_TRUE(setup.ok);
    HWND box = WaitFor(setup.info.dwProcessId, FindBox);
    ASSERT_NE(box, nullptr) << "no box";
    wchar_t caption[32] = L"", text[128] = L"";
    GetWindowTextW(box, caption, 32);
    GetDlgItemTextW(box, 0xFFFF, text, 128);
    EXPECT_STREQ(caption, L"提示");
    EXPECT_STREQ(text, L"安装数据已损坏，无法继续安装!");
    EXPECT_EQ(FindNow(setup.info.dwProcessId, FindFrame), nullptr) << "the wizard's frame is shown";
    PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(setup.Wait(20000));
    EXPECT_EQ(setup.ExitCode(), 1u);
    EXPECT_EQ(testutil::Listing(base), std::vector<std::wstring>{L"setup.exe"}) << "nothing written";
    EXPECT_FALSE(testutil::Exists(L"C:\\evil.txt"));
  }
  testutil::RemoveTree(base);
}

// A copy of the program whose payload is well formed but does not match its
// recorded digest: found while the first page is shown, without a press of
// Install. The box over the wizard, exit code 1, nothing written.
class SetupWithWrongDigest : public SetupToFinish {
 protected:
  void SetUp() override {
    MakeBase();
    UseCopyWith({{kPayloadDigestResourceId, std::vector<uint8_t>(kPayloadDigestBytes, 0)}});
    SetupProcess::SetUp();
  }
};

TEST_F(SetupWithWrongDigest, SaysSoWhileThePagesAreShown) {
  HWND box = WaitFor(info_.dwProcessId, FindBox);
  ASSERT_NE(box, nullptr);
  wchar_t text[64] = L"";
  GetDlgItemTextW(box, 0xFFFF, text, 64);
  EXPECT_STREQ(text, L"安装数据已损坏，无法继续安装!");
  EXPECT_EQ(GetWindow(box, GW_OWNER), frame_) << "not over the wizard";
  PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  EXPECT_EQ(ExitCode(), 1u);
  EXPECT_EQ(testutil::Listing(base_), std::vector<std::wstring>{L"setup.exe"}) << "something written";
}

// The setup program with a payload of its own, whose runtime installer
// runs until the test lets it end: a main program, the runtime installer,
// and one entry after it.
class SetupWaitingForRuntime : public SetupToFinish {
 protected:
  void SetUp() override {
    MakeBase();
    std::vector<uint8_t> payload = testutil::Pack({
        testutil::File(L"Quelmar.exe", "main", L"1"),
        testutil::File(L"vcredist_x86.exe",
                       testutil::ReadAll(testutil::FromUnixPath(TAVIRO_FAKE_RUNTIME_EXE)), L"0"),
        testutil::File(L"after.txt", "after", L"1"),
    });
    UseCopyWith(
        {{kPayloadResourceId, payload}, {kPayloadDigestResourceId, testutil::DigestOf(payload)}});
    // Inherited by the setup program and by the runtime installer it starts.
    SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_MS", L"forever");
    SetupProcess::SetUp();
    SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_MS", nullptr);
  }
  // Only the runtime installer this test's setup program started, ended as
  // one that succeeded.
  void EndRuntime() { testutil::EndProcessesStartedSince(L"vcredist_x86.exe", start_, 0); }
  // Answers the runtime notice, then closes the frame until it asks.
  HWND CloseUntilAsked() {
    HWND notice = WaitFor(info_.dwProcessId, FindBox);
    if (notice == nullptr) return nullptr;
    PostMessageW(GetDlgItem(notice, IDOK), BM_CLICK, 0, 0);
    return CloseUntilBox(notice, L"运行库安装程序仍在运行，确定要退出安装程序吗?");
  }
  // Closes the frame until a box other than `except` (one just answered,
  // perhaps still on screen) shows, saying `text` when one is given.
  HWND CloseUntilBox(HWND except, const wchar_t* text = nullptr) {
    for (int i = 0; i < 400; ++i) {
      HWND box = FindNow(info_.dwProcessId, FindBox);
      if (box != nullptr && box != except && IsWindow(box)) {
        wchar_t shown[128] = L"";
        GetDlgItemTextW(box, 0xFFFF, shown, 128);
        if (text == nullptr || wcscmp(shown, text) == 0) return box;
      }
      PostMessageW(frame_, WM_CLOSE, 0, 0);
      Sleep(50);
    }
    return nullptr;
  }
  std::wstring Installed(const wchar_t* name) const { return base_ + L"\\Taviro\\" + name; }
};

TEST_F(SetupWaitingForRuntime, LeavingTheWaitAsksAndYesEndsWithTwo) {
  RunToProgressPage();
  HWND box = CloseUntilAsked();
  ASSERT_NE(box, nullptr) << "closing while the runtime installer runs does not ask";
  wchar_t caption[16] = L"";
  GetWindowTextW(box, caption, 16);
  EXPECT_STREQ(caption, L"提示");
  // No goes on waiting; the next close asks again.
  PostMessageW(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
  EXPECT_EQ(WaitForSingleObject(info_.hProcess, 500), static_cast<DWORD>(WAIT_TIMEOUT));
  box = CloseUntilBox(box);
  ASSERT_NE(box, nullptr);
  PostMessageW(GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
  EXPECT_EQ(ExitCode(), 2u);
  EXPECT_EQ(testutil::ReadAll(Installed(L"Quelmar.exe")), "main");
  EXPECT_FALSE(testutil::Exists(Installed(L"after.txt"))) << "written after the user left";
}

// The runtime installer ends while the question is on screen: nothing more
// is written until it is answered; No lets the installation finish.
TEST_F(SetupWaitingForRuntime, NothingIsWrittenWhileTheQuestionIsOpen) {
  RunToProgressPage();
  HWND box = CloseUntilAsked();
  ASSERT_NE(box, nullptr);
  EndRuntime();
  Sleep(1000);  // time enough for the worker to have gone on, were it not held
  EXPECT_FALSE(testutil::Exists(Installed(L"after.txt")));
  PostMessageW(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
  for (int i = 0; i < 200 && GetDlgItem(VisiblePage(frame_), IDC_LAUNCH) == nullptr; ++i) Sleep(50);
  ASSERT_NE(GetDlgItem(VisiblePage(frame_), IDC_LAUNCH), nullptr) << "no finish page";
  EXPECT_EQ(testutil::ReadAll(Installed(L"after.txt")), "after");
  PressWhenThere(IDOK);
  EXPECT_EQ(ExitCode(), 0u) << "the runtime installer ended with 0";
}

// Any visible window of the process.
BOOL CALLBACK FindVisible(HWND window, LPARAM param) {
  Found* f = reinterpret_cast<Found*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != f->process || !IsWindowVisible(window)) return TRUE;
  f->frame = window;
  return FALSE;
}

// The setup program as a deployment tool starts it: /S and the choices on
// the command line, in a folder that is not its own, with a payload whose
// runtime installer asks for a restart.
class SilentSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = testutil::Now();
    testutil::ForgetUrlScheme();
    base_ = testutil::Scratch(L"silent");
    std::vector<uint8_t> payload = testutil::Pack({
        testutil::File(L"Quelmar.exe", "main", L"1"),
        testutil::File(L"UnInstall.exe", "uninstaller", L"1"),
        testutil::File(L"vcredist_x86.exe",
                       testutil::ReadAll(testutil::FromUnixPath(TAVIRO_FAKE_RUNTIME_EXE)), L"0"),
    });
    exe_ = base_ + L"\\setup.exe";
    ASSERT_TRUE(testutil::CopyWithResources(
        testutil::FromUnixPath(TAVIRO_SETUP_EXE), exe_,
        {{kPayloadResourceId, payload}, {kPayloadDigestResourceId, testutil::DigestOf(payload)}}));
    cwd_ = base_ + L"\\cwd";
    ASSERT_TRUE(CreateDirectoryW(cwd_.c_str(), nullptr));
    wchar_t programs[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, programs, CSIDL_COMMON_PROGRAMS, FALSE));
    group_ = std::wstring(programs) + L"\\TaviroSilentTest";
    // The runtime installer runs in the setup's private folder: its marker
    // is left here instead.
    SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_MARKER", (cwd_ + L"\\runtime-ended.marker").c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_MARKER", nullptr);
    EndWhatTheSetupStarted(start_);
    testutil::RemoveTree(base_);
    testutil::RemoveTree(group_);
  }
  // Runs the copy with `args` in cwd_ and returns its exit code; no window
  // of it may be visible meanwhile.
  DWORD Run(const std::wstring& args) {
    testutil::Started setup(exe_, args, cwd_);
    EXPECT_TRUE(setup.ok);
    int looks = 0;
    for (; looks < 1200 && !setup.Wait(50); ++looks)
      EXPECT_EQ(FindNow(setup.info.dwProcessId, FindVisible), nullptr) << "a visible window";
    EXPECT_GT(looks, 0);
    return setup.ExitCode();
  }
  // The log's lines without their times.
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::string all = testutil::ReadAll(base_ + L"\\setup.log");
    for (size_t at = 0, end; (end = all.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(all.substr(at + 24, end - at - 24));
    return lines;
  }
  std::wstring base_, exe_, cwd_, group_;
  ULONGLONG start_ = 0;
};

TEST_F(SilentSetup, ARestartAskedForByTheRuntimeInstallerEndsWith3010) {
  SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_MS", L"200");
  SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_EXIT", L"3010");
  DWORD code = Run(L"/S /NODESKTOP /GROUP=TaviroSilentTest /LOG=" + base_ + L"\\setup.log /D=" +
                   base_ + L"\\Taviro Files");
  SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_MS", nullptr);
  SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_EXIT", nullptr);
  EXPECT_EQ(code, 3010u);
  EXPECT_EQ(testutil::ReadAll(base_ + L"\\Taviro Files\\Quelmar.exe"), "main");
  EXPECT_EQ(testutil::ReadAll(cwd_ + L"\\runtime-ended.marker"), "/q\n")
      << "the runtime installer was not asked to be quiet";
  EXPECT_TRUE(testutil::Exists(group_ + L"\\Taviro.lnk")) << "not in the all-users Start menu";
  std::vector<std::string> lines = LogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "exit code 3010");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "runtime installer exit code 3010"), lines.end());
}

// A value the pages would refuse, or a log that cannot be made: exit code
// 1, and nothing is written but the log that says why. The log is made
// anew over a longer one of an earlier run: nothing of that one is left.
TEST_F(SilentSetup, ARefusedValueEndsWithOneAndWritesNothing) {
  std::string earlier;
  while (earlier.size() < 65536) earlier += "2026-01-01 00:00:00.000 a line of an earlier run\r\n";
  struct Case {
    std::wstring args;
    std::string logged;  // empty: no log
  } const cases[] = {
      {L"/S /D=Taviro", "folder refused: Taviro\\: not a folder that can be made"},
      {L"/S /D=C:\\", "folder refused: C:\\: a drive or share itself"},
      {L"/S /D=C:\\windows\\Taviro",
       "folder refused: C:\\windows\\Taviro\\: a system folder or a network location"},
      {L"/S /D=C:\\WINDOWS\\system32", "folder refused: C:\\WINDOWS\\system32\\: a system folder or a network location"},
      {L"/S /D=\\\\server\\share\\Taviro",
       "folder refused: \\\\server\\share\\Taviro\\: a system folder or a network location"},
      {L"/S /GROUP=..\\Elsewhere /D=" + base_ + L"\\Taviro", "group refused: ..\\Elsewhere"},
      {L"/S /GROUP=" + std::wstring(200, L'g'), "group refused: /GROUP= is too long"},
      {L"/S /LOG=" + base_ + L"\\missing\\setup.log /D=" + base_ + L"\\Taviro", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testutil::Narrow(c.args));
    std::wstring args = c.args;
    if (!c.logged.empty()) {
      args = L"/LOG=" + base_ + L"\\setup.log " + args;
      ASSERT_TRUE(testutil::WriteFile(base_ + L"\\setup.log", earlier));
    }
    EXPECT_EQ(Run(args), 1u);
    std::vector<std::wstring> expected = {L"cwd", L"setup.exe"};
    if (!c.logged.empty()) expected.push_back(L"setup.log");
    std::vector<std::wstring> seen = testutil::Listing(base_);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(testutil::Listing(cwd_), std::vector<std::wstring>{});
    if (!c.logged.empty()) {
      std::vector<std::string> lines = LogLines();
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[lines.size() - 2], c.logged);
      EXPECT_EQ(lines.back(), "exit code 1");
      EXPECT_EQ(testutil::ReadAll(base_ + L"\\setup.log").find("earlier run"), std::string::npos);
      DeleteFileW((base_ + L"\\setup.log").c_str());
    }
  }
}

// A record planted in an existing folder before the installation is not
// the one an installation wrote (no digest of it in the uninstall entry):
// it is left out of the record the setup writes, and the log says so.
TEST_F(SilentSetup, APlantedEarlierRecordIsNotMerged) {
  const std::wstring dir = base_ + L"\\Taviro";
  ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
  const std::string planted =
      "taviro-install-record 1\nfolder\tC:\\victim\nkey\tHKLM\\Software\\VictimKey\nend\t2\n";
  ASSERT_TRUE(testutil::WriteFile(dir + L"\\InstallRecord.txt", planted));
  EXPECT_EQ(Run(L"/S /LOG=" + base_ + L"\\setup.log /D=" + dir), 0u);
  const std::string record = testutil::ReadAll(dir + L"\\InstallRecord.txt");
  EXPECT_NE(record.find("UnInstall.exe"), std::string::npos) << record;
  EXPECT_EQ(record.find("victim"), std::string::npos) << record;
  EXPECT_EQ(record.find("Victim"), std::string::npos) << record;
  std::vector<std::string> lines = LogLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "earlier record not merged: it is not the one an installation wrote: " +
                          testutil::Narrow(dir) + "\\InstallRecord.txt"),
            lines.end());
}

// A log whose name is a second name of another file would have the setup
// overwrite that file: refused, exit code 1, the other file as it was.
TEST_F(SilentSetup, ALogThatIsAnotherFilesSecondNameIsRefused) {
  const std::wstring other = base_ + L"\\victim.ini", log = base_ + L"\\setup.log";
  ASSERT_TRUE(testutil::WriteFile(other, "[kept]\r\n"));
  ASSERT_TRUE(CreateHardLinkW(log.c_str(), other.c_str(), nullptr));
  EXPECT_EQ(Run(L"/S /LOG=" + log + L" /D=" + base_ + L"\\Taviro"), 1u);
  EXPECT_EQ(testutil::ReadAll(other), "[kept]\r\n");
  EXPECT_FALSE(testutil::Exists(base_ + L"\\Taviro")) << "installed all the same";
  // The same name alone is taken, and replaced.
  ASSERT_TRUE(DeleteFileW(other.c_str()));
  EXPECT_EQ(Run(L"/S /LOG=" + log + L" /D=" + base_ + L"\\Taviro"), 0u);
  EXPECT_EQ(LogLines().back(), "exit code 0");
}

// Ending the session (signing out, shutting down) is refused while the
// installation runs, at the runtime notice and while the runtime installer
// is waited for; the installation then finishes, and after it the session
// may end.
TEST_F(SetupWaitingForRuntime, EndingTheSessionIsRefusedWhileInstalling) {
  RunToProgressPage();
  auto askToEnd = [&]() {
    DWORD_PTR answer = 12345;
    EXPECT_TRUE(SendMessageTimeoutW(frame_, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                    SMTO_ABORTIFHUNG, 5000, &answer));
    return answer;
  };
  HWND notice = WaitFor(info_.dwProcessId, FindBox);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(askToEnd(), 0u) << "at the runtime notice";
  PostMessageW(GetDlgItem(notice, IDOK), BM_CLICK, 0, 0);
  for (int i = 0; i < 200 && testutil::ProcessesStartedSince(L"vcredist_x86.exe", start_).empty(); ++i)
    Sleep(50);
  EXPECT_EQ(askToEnd(), 0u) << "while the runtime installer runs";
  EndRuntime();
  for (int i = 0; i < 200 && GetDlgItem(VisiblePage(frame_), IDC_LAUNCH) == nullptr; ++i) Sleep(50);
  ASSERT_NE(GetDlgItem(VisiblePage(frame_), IDC_LAUNCH), nullptr) << "no finish page";
  EXPECT_EQ(testutil::ReadAll(Installed(L"after.txt")), "after");
  EXPECT_NE(askToEnd(), 0u) << "refused after the installation";
  PressWhenThere(IDOK);
  EXPECT_EQ(ExitCode(), 0u);
}

}  // namespace
