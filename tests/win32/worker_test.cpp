// The installation worker, hosted by worker_harness.exe with each case's
// payload put into a copy of the harness by UpdateResource: statuses,
// positions, boxes and files, observed from outside the worker.
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <thread>

#include "payload_test_util.h"
#include "win32_test_util.h"

using testutil::DigestOf;
using testutil::Exists;
using testutil::File;
using testutil::Narrow;
using testutil::Pack;
using testutil::Packed;
using testutil::ReadAll;
using testutil::ReadBytes;

namespace {

struct Event {
  std::string kind, a, b, c;
  std::string sizes;  // of the TAVIRO_WATCH files, at a status or a box
};

class Worker : public ::testing::Test {
 protected:
  void SetUp() override {
    testutil::ForgetUrlScheme();
    std::wstring base = testutil::Scratch(L"worker");
    install_ = base + L"\\install\\";
    cwd_ = base + L"\\cwd";
    temp_ = base + L"\\temp";
    CreateDirectoryW(install_.c_str(), nullptr);
    CreateDirectoryW(cwd_.c_str(), nullptr);
    CreateDirectoryW(temp_.c_str(), nullptr);
    base_ = base;
    SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_MS", L"1500");
    harnessTemp_ = temp_;
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"TAVIRO_WATCH", nullptr);
    testutil::RemoveTree(base_);
  }
  // Sets the temporary folder (TMP and TEMP) to `folder`; returns what was set.
  static std::vector<std::wstring> SetTemp(const std::vector<std::wstring>& folder) {
    std::vector<std::wstring> was;
    const wchar_t* names[] = {L"TMP", L"TEMP"};
    for (int i = 0; i < 2; ++i) {
      wchar_t value[MAX_PATH] = L"";
      GetEnvironmentVariableW(names[i], value, MAX_PATH);
      was.push_back(value);
      SetEnvironmentVariableW(names[i], folder[i].c_str());
    }
    return was;
  }

  // Runs the harness with `payload` as its DAT/114 resource and its digest
  // (or `digest_` when a case sets one) as DAT/115; neither when
  // `withResource` is false. Returns its events.
  std::vector<Event> Run(const std::vector<uint8_t>& payload, bool withResource = true,
                         const std::wstring& installDir = L"") {
    std::wstring exe = cwd_ + L"\\harness.exe";
    std::wstring events = base_ + L"\\events.txt";
    testutil::Resources resources;
    if (withResource) {
      resources.push_back({kPayloadResourceId, payload});
      std::vector<uint8_t> digest = digest_.empty() ? DigestOf(payload) : digest_;
      if (digest != kNoDigest) resources.push_back({kPayloadDigestResourceId, digest});
    }
    EXPECT_TRUE(
        testutil::CopyWithResources(testutil::FromUnixPath(TAVIRO_HARNESS_EXE), exe, resources));
    std::wstring dir = installDir.empty() ? install_ : installDir;
    // A "\" before the closing quote would escape it: double it.
    if (!dir.empty() && dir.back() == L'\\') dir += L'\\';
    {
      // The harness's own temporary folder, where it makes its private one.
      std::vector<std::wstring> was = SetTemp({harnessTemp_, harnessTemp_});
      testutil::Started harness(exe, L"\"" + events + L"\" \"" + dir + L"\"", cwd_);
      SetTemp(was);
      EXPECT_TRUE(harness.ok);
      EXPECT_TRUE(harness.Wait(90000)) << "the harness did not finish";
      EXPECT_NE(harness.ExitCode(), 4u) << "the harness could not create its windows";
    }

    std::vector<Event> out;
    finish_.clear();
    exit_ = -1;
    std::istringstream lines(ReadAll(events));
    for (std::string l; std::getline(lines, l);) {
      Event e;
      std::istringstream fields(l);
      std::getline(fields, e.kind, '\t');
      std::getline(fields, e.a, '\t');
      std::getline(fields, e.b, '\t');
      std::getline(fields, e.c, '\t');
      std::getline(fields, e.sizes, '\t');
      if (e.kind == "finish") {
        finish_ = e.a;
      } else if (e.kind == "exit") {
        exit_ = std::stoi(e.a);
      } else if (e.kind != "figures" && e.kind != "worker-cpu-ms") {
        out.push_back(e);
      }
    }
    return out;
  }

  static std::vector<int> Positions(const std::vector<Event>& events) {
    std::vector<int> p;
    for (const Event& e : events)
      if (e.kind == "progress") p.push_back(std::stoi(e.a));
    return p;
  }
  static std::vector<std::string> Texts(const std::vector<Event>& events, const char* kind) {
    std::vector<std::string> t;
    for (const Event& e : events)
      if (e.kind == kind) t.push_back(kind == std::string("box") ? e.a + "|" + e.b + "|" + e.c : e.a);
    return t;
  }

  // No temporary file of the safe replacement is left in `folder`.
  static void ExpectNoTemporaryFile(const std::wstring& folder) {
    for (const std::wstring& name : testutil::Listing(folder))
      EXPECT_FALSE(name.size() > 4 && name.compare(0, 3, L"tvr") == 0 &&
                   name.compare(name.size() - 4, 4, L".tmp") == 0)
          << Narrow(folder + L"\\" + name);
  }

  // A `digest_` that puts no DAT/115 into the harness.
  static inline const std::vector<uint8_t> kNoDigest = {'n', 'o', 'n', 'e'};

  std::wstring base_, install_, cwd_, temp_;
  std::wstring harnessTemp_;  // the harness's temporary folder: temp_ unless a case sets one
  std::vector<uint8_t> digest_;
  std::string finish_;  // the finish page's text ("COMPLETE": the page's own)
  int exit_ = -1;       // the exit code the setup program would end with
};

const std::string kRetryLine = "\\n请关闭正在使用该文件的程序，然后重试。";

// The demo payload with the runtime libraries absent from the system
// folder, then present and readable, then one of them locked.
TEST_F(Worker, DemoPayloadWritesOrSkipsTheRuntimeLibraries) {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring sys = system;
  const wchar_t* runtime[] = {L"msvcm90.dll", L"msvcp90.dll", L"msvcr90.dll"};
  struct Restore {  // puts the prefix's own runtime libraries back
    std::wstring sys;
    const wchar_t** names;
    ~Restore() {
      for (int i = 0; i < 3; ++i) {
        std::wstring path = sys + L"\\" + names[i];
        if (Exists(path + L".aside")) {
          MoveFileExW((path + L".aside").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
        } else {
          DeleteFileW(path.c_str());
        }
      }
      DeleteFileW((sys + L"\\QuelmarHook.dll").c_str());
    }
  } restore{sys, runtime};
  for (const wchar_t* name : runtime) {
    std::wstring path = sys + L"\\" + name;
    if (Exists(path)) {
      ASSERT_TRUE(MoveFileW(path.c_str(), (path + L".aside").c_str()));
    }
  }
  std::vector<uint8_t> demo = ReadBytes(testutil::FromUnixPath(TAVIRO_DEMO_PAYLOAD));

  std::vector<Event> events = Run(demo);
  EXPECT_EQ(Positions(events), (std::vector<int>{7, 15, 23, 30, 38, 46, 53, 61, 69, 76, 84, 92, 100}));
  EXPECT_EQ(Texts(events, "box"),
            (std::vector<std::string>{"提示|为了程序能正常运行，即将安装运行库...|page"}));
  std::vector<std::string> statuses = Texts(events, "status");
  ASSERT_EQ(statuses.size(), 14u);
  EXPECT_EQ(statuses[5], "正在复制文件 msvcm90.dll ...");
  EXPECT_EQ(statuses[12], "安装运行库 ...");
  for (const wchar_t* f : {L"bin\\QmCore.dll", L"bin\\QmRender.dll", L"bin\\QmNet.dll",
                           L"bin\\QmStore.dll", L"Quelmar.exe", L"UnInstall.exe"})
    EXPECT_TRUE(Exists(install_ + f)) << Narrow(f);
  EXPECT_EQ(ReadAll(install_ + L"Tmp\\note.txt"), "\xC7\xEB\xCE\xF0\xC9\xBE\xB3\xFD\xB4\xCB\xCE\xC4\xBC\xFE\xBC\xD0");
  // The runtime installer and its manifest went to the private folder,
  // which is gone with the harness: the current folder got neither.
  EXPECT_FALSE(Exists(cwd_ + L"\\Microsoft.VC90.CRT.manifest"));
  EXPECT_FALSE(Exists(cwd_ + L"\\vcredist_x86.exe"));
  EXPECT_EQ(testutil::Listing(temp_), std::vector<std::wstring>{});
  EXPECT_TRUE(Exists(sys + L"\\msvcr90.dll"));
  EXPECT_TRUE(Exists(sys + L"\\QuelmarHook.dll"));
  EXPECT_EQ(finish_, "COMPLETE");
  EXPECT_EQ(exit_, 0);
  // Written into the system folder, the runtime libraries are the system's,
  // shared with other programs: the record says so, and no uninstaller
  // removes them. The product's own library there is its file.
  const std::string record = ReadAll(install_ + L"InstallRecord.txt");
  for (const wchar_t* name : runtime)
    EXPECT_NE(record.find("\nshared\t" + Narrow(sys + L"\\" + name) + "\t"), std::string::npos)
        << Narrow(name) << "\n" << record;
  EXPECT_NE(record.find("\nfile\t" + Narrow(sys + L"\\QuelmarHook.dll") + "\t"), std::string::npos)
      << record;

  // Now present and readable: passed over without a status or a step.
  events = Run(demo);
  EXPECT_EQ(Positions(events), (std::vector<int>{7, 15, 23, 30, 38, 69, 76, 84, 92, 100}));
  for (const std::string& status : Texts(events, "status"))
    EXPECT_EQ(status.find("msvc"), std::string::npos) << status;

  // One that cannot be read is not passed over: it is written (here the
  // lock makes that fail too, and says so).
  HANDLE lock = CreateFileW((sys + L"\\msvcp90.dll").c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  events = Run(demo);
  CloseHandle(lock);
  EXPECT_EQ(Positions(events), (std::vector<int>{7, 15, 23, 30, 38, 53, 69, 76, 84, 92, 100}));
  std::vector<std::string> boxes = Texts(events, "box");
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0], "提示|写文件msvcp90.dll失败" + kRetryLine + "|none");
  EXPECT_EQ(exit_, 2);
}

// The names of the runtime libraries are passed over in the system folder
// alone: elsewhere they are the product's own files, written even over an
// earlier copy, whatever the system folder holds.
TEST_F(Worker, RuntimeLibraryNamesOutsideTheSystemFolderAreWritten) {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring systemCopy = std::wstring(system) + L"\\msvcr90.dll";
  const bool placed = !Exists(systemCopy) && testutil::WriteFile(systemCopy, "MZ");
  ASSERT_TRUE(Exists(systemCopy));
  ASSERT_TRUE(testutil::WriteFile(install_ + L"msvcr90.dll", "an earlier copy"));
  std::vector<Event> events = Run(Pack({
      File(L"msvcr90.dll", "the product's own", L"1"),
      File(L"msvcr90.dll", "in a sub-folder", L"1", L"bin"),
  }));
  if (placed) DeleteFileW(systemCopy.c_str());
  EXPECT_EQ(Positions(events), (std::vector<int>{50, 100}));
  EXPECT_EQ(ReadAll(install_ + L"msvcr90.dll"), "the product's own");
  EXPECT_EQ(ReadAll(install_ + L"bin\\msvcr90.dll"), "in a sub-folder");
}

TEST_F(Worker, WritesEachEntryThenReportsItInOrder) {
  // An earlier, longer file is replaced whole: no tail of it stays.
  ASSERT_TRUE(testutil::WriteFile(install_ + L"Quelmar.exe", "an earlier and longer main program"));
  std::vector<uint8_t> payload = Pack({
      File(L"a.dll", "AAAA", L"1", L"bin"),
      File(L"Quelmar.exe", "main program", L"1"),
      File(L"note.txt", "", L"1", L"Tmp\\deep"),
      File(L"secret.txt", "hidden", L"1", L"", L"", L"true"),
      File(L"loose.txt", "not a library", L"7"),  // another location: the current folder
  });
  std::vector<Event> events = Run(payload);
  EXPECT_EQ(Texts(events, "status"),
            (std::vector<std::string>{"正在复制文件 a.dll ...", "正在复制文件 Quelmar.exe ...",
                                      "正在复制文件 note.txt ...", "正在复制文件 secret.txt ...",
                                      "正在复制文件 loose.txt ...", "正在创建快捷方式..."}));
  EXPECT_EQ(Positions(events), (std::vector<int>{20, 40, 60, 80, 100}));
  EXPECT_EQ(Texts(events, "box").size(), 0u);
  EXPECT_EQ(events.back().kind, "done");

  EXPECT_EQ(ReadAll(install_ + L"bin\\a.dll"), "AAAA");
  // The doubled separator of an empty sub-folder lands in InstallDir itself.
  EXPECT_EQ(ReadAll(install_ + L"Quelmar.exe"), "main program");
  EXPECT_TRUE(Exists(install_ + L"Tmp\\deep\\note.txt"));
  // Wine reports the archive bit on every file, whatever is set.
  EXPECT_EQ(testutil::Attributes(install_ + L"secret.txt") & ~FILE_ATTRIBUTE_ARCHIVE,
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(ReadAll(cwd_ + L"\\loose.txt"), "not a library");
}

// What a setup ended in the middle of a write left (its temporary files,
// in both namings they have had) goes from the folders this one writes to;
// other files, and one that another setup holds open, stay.
TEST_F(Worker, RemovesTheTemporaryFilesAnEndedSetupLeft) {
  CreateDirectoryW((install_ + L"bin").c_str(), nullptr);
  const std::wstring stale[] = {install_ + L"tvr1A2B.tmp", install_ + L"bin\\TVR9.TMP",
                                install_ + L"bin\\tvr3f9c0d1e5a7b.tmp", cwd_ + L"\\tvrFFFF.tmp"};
  const std::wstring kept[] = {install_ + L"tvr.tmp", install_ + L"tvr1A2B.txt",
                               install_ + L"other.tmp", install_ + L"bin\\xtvr1.tmp"};
  for (const std::wstring& f : stale) ASSERT_TRUE(testutil::WriteFile(f, "cut"));
  for (const std::wstring& f : kept) ASSERT_TRUE(testutil::WriteFile(f, "mine"));
  const std::wstring held = install_ + L"tvr77.tmp";
  ASSERT_TRUE(testutil::WriteFile(held, "being written"));
  HANDLE holder = CreateFileW(held.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  std::vector<Event> events = Run(Pack({File(L"a.dll", "a", L"1", L"bin"),
                                        File(L"Quelmar.exe", "main", L"1"),
                                        File(L"here.txt", "here", L"7")}));
  CloseHandle(holder);
  EXPECT_EQ(events.back().kind, "done");
  for (const std::wstring& f : stale) EXPECT_FALSE(Exists(f)) << Narrow(f);
  for (const std::wstring& f : kept) EXPECT_EQ(ReadAll(f), "mine") << Narrow(f);
  EXPECT_EQ(ReadAll(held), "being written");
}

TEST_F(Worker, SelfRegistrationReportsByItsOutcome) {
  RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\TaviroTest");
  std::vector<uint8_t> payload = Pack({
      // A library's own dependencies are found in its folder.
      File(L"taviro_sibling.dll", ReadAll(testutil::FromUnixPath(TAVIRO_SIBLING_DLL)), L"1", L"bin"),
      File(L"needs_sibling.dll", ReadAll(testutil::FromUnixPath(TAVIRO_REGISTER_SIBLING_DLL)), L"1", L"bin", L"true"),
      File(L"good.dll", ReadAll(testutil::FromUnixPath(TAVIRO_REGISTER_OK_DLL)), L"1", L"bin", L"true"),
      File(L"notalib.dll", "plain text", L"1", L"bin", L"true"),
      File(L"failing.dll", ReadAll(testutil::FromUnixPath(TAVIRO_REGISTER_FAIL_DLL)), L"1", L"bin", L"true"),
      File(L"unflagged.dll", ReadAll(testutil::FromUnixPath(TAVIRO_REGISTER_OK_DLL)), L"1", L"bin", L"TRUE"),
      File(L"noentry.dll", ReadAll(testutil::FromUnixPath(TAVIRO_REGISTER_NONE_DLL)), L"1", L"bin", L"true"),
  });
  std::vector<Event> events = Run(payload);
  EXPECT_EQ(Texts(events, "status"),
            (std::vector<std::string>{"正在复制文件 taviro_sibling.dll ...",
                                      "正在复制文件 needs_sibling.dll ...", "正在注册文件 needs_sibling.dll ...",
                                      "正在复制文件 good.dll ...", "正在注册文件 good.dll ...",
                                      "正在复制文件 notalib.dll ...", "文件 notalib.dll 注册失败!",
                                      "正在复制文件 failing.dll ...", "文件 failing.dll 注册失败!",
                                      "正在复制文件 unflagged.dll ...",
                                      "正在复制文件 noentry.dll ...", "文件 noentry.dll 注册失败!",
                                      "正在创建快捷方式..."}));
  EXPECT_EQ(finish_, "安装未能全部完成，以下项目失败："
                     "\\r\\nnotalib.dll：注册失败，无法加载"
                     "\\r\\nfailing.dll：注册失败，结果 0x80004005"
                     "\\r\\nnoentry.dll：注册失败，没有注册入口");
  EXPECT_EQ(exit_, 2);
  HKEY key;
  ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, L"Software\\TaviroTest", &key), ERROR_SUCCESS);
  wchar_t value[64] = {};
  DWORD bytes = sizeof value;
  RegQueryValueExW(key, L"Registered", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes);
  RegCloseKey(key);
  EXPECT_STREQ(value, L"fail") << "both entry points ran, the failing one last";
  RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\TaviroTest");
}

// A library's dependencies are looked for in its own folder and the
// system folder, never in the current folder, also in a process that has
// not set its default library folders.
TEST_F(Worker, SelfRegistrationFindsNoDependencyInTheCurrentFolder) {
  ASSERT_TRUE(CopyFileW(testutil::FromUnixPath(TAVIRO_SIBLING_DLL).c_str(),
                        (cwd_ + L"\\taviro_sibling.dll").c_str(), FALSE));
  SetEnvironmentVariableW(L"TAVIRO_HARNESS_NO_DEFAULT_DIRS", L"1");
  std::vector<Event> events = Run(Pack({
      File(L"needs_sibling.dll", ReadAll(testutil::FromUnixPath(TAVIRO_REGISTER_SIBLING_DLL)), L"1", L"bin", L"true"),
  }));
  SetEnvironmentVariableW(L"TAVIRO_HARNESS_NO_DEFAULT_DIRS", nullptr);
  EXPECT_EQ(Texts(events, "status"),
            (std::vector<std::string>{"正在复制文件 needs_sibling.dll ...", "文件 needs_sibling.dll 注册失败!",
                                      "正在创建快捷方式..."}));
  EXPECT_EQ(finish_, "安装未能全部完成，以下项目失败：\\r\\nneeds_sibling.dll：注册失败，无法加载");
}

TEST_F(Worker, HoldsWhileTheRuntimeInstallerRuns) {
  const std::string runtime = ReadAll(testutil::FromUnixPath(TAVIRO_FAKE_RUNTIME_EXE));
  std::vector<uint8_t> payload = Pack({
      File(L"a.txt", "a", L"1"),
      File(L"vcredist_x86.exe", runtime, L"0"),
  });
  SetEnvironmentVariableW(L"TAVIRO_WATCH", (install_ + L"a.txt|" + temp_ + L"\\*\\vcredist_x86.exe").c_str());
  std::vector<Event> events = Run(payload);
  EXPECT_EQ(Texts(events, "box"),
            (std::vector<std::string>{"提示|为了程序能正常运行，即将安装运行库...|page"}));
  EXPECT_EQ(Texts(events, "status"),
            (std::vector<std::string>{"正在复制文件 a.txt ...", "安装运行库 ...", "正在创建快捷方式..."}));
  // The box comes before the status text; the bar moves only once the
  // runtime installer has ended.
  ASSERT_EQ(events.size(), 7u);
  EXPECT_EQ(events[1].kind + events[1].b, "progressrunning");
  EXPECT_EQ(events[2].kind, "box");
  EXPECT_EQ(events[3].a, "安装运行库 ...");
  EXPECT_EQ(events[4].kind + events[4].a + events[4].b, "progress100ended");
  // An entry's status text, and the runtime installer's notice, come once
  // its file is written whole.
  const std::string both = "1|" + std::to_string(runtime.size());
  EXPECT_EQ(events[0].a + " " + events[0].sizes, "正在复制文件 a.txt ... 1|-1");
  EXPECT_EQ(events[2].kind + " " + events[2].sizes, "box " + both);
  EXPECT_EQ(events[3].a + " " + events[3].sizes, "安装运行库 ... " + both);
}

// Not only the runtime installer: every program of location 0 is started
// once written.
TEST_F(Worker, EveryProgramOfThePrivateFolderIsStarted) {
  const ULONGLONG start = testutil::Now();
  SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_MS", L"0");
  std::vector<Event> events = Run(Pack({
      File(L"a.txt", "a", L"1"),
      File(L"opened.exe", ReadAll(testutil::FromUnixPath(TAVIRO_FAKE_RUNTIME_EXE)), L"0"),
  }));
  EXPECT_EQ(events.back().kind, "done");
  for (int i = 0; i < 200 && !Exists(cwd_ + L"\\runtime-ended.marker"); ++i) Sleep(50);
  EXPECT_TRUE(Exists(cwd_ + L"\\runtime-ended.marker")) << "opened.exe never ran";
  for (int i = 0; i < 100 && !testutil::ProcessesStartedSince(L"opened.exe", start).empty(); ++i)
    Sleep(50);
  testutil::EndProcessesStartedSince(L"opened.exe", start);
}

// The name of the process that started `id`, from a fresh snapshot.
std::wstring ParentName(DWORD id) {
  DWORD parent = 0;
  std::wstring name;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W e;
  e.dwSize = sizeof e;
  for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e))
    if (e.th32ProcessID == id) parent = e.th32ParentProcessID;
  e.dwSize = sizeof e;
  for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e))
    if (e.th32ProcessID == parent) name = e.szExeFile;
  CloseHandle(snap);
  return name;
}

// A location-0 file that is no program is opened for the signed-in user:
// the desktop shell's process starts what opens it, so that program does
// not get the setup's administrator rights.
TEST_F(Worker, AFileOfLocationZeroIsOpenedByTheDesktopShell) {
  const ULONGLONG start = testutil::Now();
  std::vector<Event> events = Run(Pack({File(L"settings.ini", "[a]", L"0")}));
  EXPECT_EQ(events.back().kind, "done");
  std::vector<DWORD> opened;
  for (int i = 0; i < 100 && (opened = testutil::ProcessesStartedSince(L"notepad.exe", start)).empty(); ++i)
    Sleep(50);
  ASSERT_EQ(opened.size(), 1u) << "the file was not opened";
  EXPECT_EQ(Narrow(ParentName(opened[0])), "explorer.exe");
  testutil::EndProcessesStartedSince(L"notepad.exe", start);
}

// A process of that name that ran before the setup started its own holds
// nothing; one the setup's installer hands over to holds the worker.
TEST_F(Worker, WaitsForItsOwnRuntimeInstallerAndWhatItHandsOverTo) {
  std::wstring elsewhere = base_ + L"\\running";
  CreateDirectoryW(elsewhere.c_str(), nullptr);
  std::wstring exe = elsewhere + L"\\vcredist_x86.exe";
  ASSERT_TRUE(CopyFileW(testutil::FromUnixPath(TAVIRO_SLEEPER_EXE).c_str(), exe.c_str(), FALSE));
  testutil::Started earlier(exe, L"60000", elsewhere);
  ASSERT_TRUE(earlier.ok);

  SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_HANDOVER", L"1");
  std::vector<Event> events = Run(Pack({
      File(L"a.txt", "a", L"1"),
      File(L"vcredist_x86.exe", ReadAll(testutil::FromUnixPath(TAVIRO_FAKE_RUNTIME_EXE)), L"0"),
      File(L"b.txt", "b", L"1"),
  }));
  SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_HANDOVER", nullptr);
  EXPECT_EQ(WaitForSingleObject(earlier.info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the worker waited for a process it did not start";
  earlier.End();
  std::vector<std::string> progress;
  for (const Event& e : events)
    if (e.kind == "progress") progress.push_back(e.a + " " + e.b);
  // The installer itself exits at once; its second copy leaves the marker.
  EXPECT_EQ(progress, (std::vector<std::string>{"33 running", "66 ended", "100 ended"}));
}

// Once its runtime installer has ended, the worker looks for no process of
// that name: one started afterwards by someone else holds nothing.
TEST_F(Worker, NoLookupOnceItsRuntimeInstallerHasEnded) {
  SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_MS", L"0");
  std::vector<PayloadFile> files = {
      File(L"vcredist_x86.exe", ReadAll(testutil::FromUnixPath(TAVIRO_FAKE_RUNTIME_EXE)), L"0")};
  for (int i = 0; i < 19; ++i) files.push_back(File(L"f" + std::to_wstring(i) + L".txt", "f", L"1"));
  std::wstring elsewhere = base_ + L"\\later";
  CreateDirectoryW(elsewhere.c_str(), nullptr);
  const std::wstring exe = elsewhere + L"\\vcredist_x86.exe", held = elsewhere + L"\\held.txt";
  const std::wstring running = elsewhere + L"\\running", release = L"TaviroTestLaterRuntime";
  ASSERT_TRUE(CopyFileW(testutil::FromUnixPath(TAVIRO_SLEEPER_EXE).c_str(), exe.c_str(), FALSE));
  testutil::WriteFile(held, "h");
  SetEnvironmentVariableW(L"TAVIRO_WATCH", running.c_str());

  // Once the worker has looked for what its own installer handed over to
  // (it has gone on to the next file), another program starts a process of
  // the same name; `running` shows when it holds its file. Starting it
  // earlier would race that lookup, which rightly waits for it.
  const std::wstring eventsFile = base_ + L"\\events.txt";
  auto attempt = [&](std::vector<Event>* events) {
    DeleteFileW(eventsFile.c_str());
    DeleteFileW(running.c_str());
    std::unique_ptr<testutil::Started> later;
    std::thread starter([&] {
      for (int i = 0; i < 6000; ++i, Sleep(10))
        if (ReadAll(eventsFile).find("f0.txt") != std::string::npos) break;
      later = std::make_unique<testutil::Started>(exe, L"60000 \"" + held + L"\" " + release, elsewhere);
      for (int i = 0; i < 3000; ++i, Sleep(10)) {
        if (HANDLE e = OpenEventW(SYNCHRONIZE, FALSE, release.c_str())) {
          CloseHandle(e);
          testutil::WriteFile(running, "");
          break;
        }
      }
    });
    *events = Run(Pack(files));
    starter.join();
    ASSERT_TRUE(later && later->ok);
    EXPECT_EQ(WaitForSingleObject(later->info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the worker waited for a process started after its own had ended";
    later->End();
  };
  // The later process must run before the last file is written, or no
  // lookup could have found it; a machine too loaded to start it within
  // the run's two seconds of pauses gets another run.
  std::vector<Event> events;
  bool conclusive = false;
  for (int run = 0; run < 3 && !conclusive; ++run) {
    attempt(&events);
    if (HasFatalFailure()) return;
    std::vector<std::string> statuses = Texts(events, "status");
    ASSERT_EQ(statuses.size(), 21u);
    EXPECT_EQ(events.back().kind, "done");
    conclusive = events[events.size() - 4].a + " " + events[events.size() - 4].sizes ==
                 "正在复制文件 f18.txt ... 0";
  }
  EXPECT_TRUE(conclusive) << "the later process never ran before the last file in 3 runs";
}

// Another program of the user's copies a program of its own over the
// runtime installer while the notice is on screen, where the setup once
// wrote it (the current folder): the setup starts its own copy, from its
// private folder, and the swapped-in program never runs.
TEST_F(Worker, AProgramSwappedInDuringTheNoticeNeverRuns) {
  SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_MS", L"0");
  const std::wstring theirs = base_ + L"\\theirs.exe", swapped = cwd_ + L"\\vcredist_x86.exe";
  ASSERT_TRUE(CopyFileW(testutil::FromUnixPath(TAVIRO_FAKE_RUNTIME_EXE).c_str(), theirs.c_str(), FALSE));
  SetEnvironmentVariableW(L"TAVIRO_HARNESS_SWAP", (theirs + L"|" + swapped).c_str());
  std::vector<Event> events = Run(Pack({
      File(L"vcredist_x86.exe", ReadAll(testutil::FromUnixPath(TAVIRO_FAKE_RUNTIME_EXE)), L"0"),
  }));
  SetEnvironmentVariableW(L"TAVIRO_HARNESS_SWAP", nullptr);
  EXPECT_EQ(Texts(events, "swap"), std::vector<std::string>{"copied"});
  EXPECT_EQ(events.back().kind, "done");
  EXPECT_EQ(exit_, 0);
  // The stand-in's marker names the program that ran.
  const std::string ran = ReadAll(cwd_ + L"\\runtime-ended.marker.from");
  EXPECT_EQ(ran.substr(0, temp_.size() + 8), Narrow(temp_ + L"\\taviro-")) << ran;
  EXPECT_NE(ran, Narrow(swapped));
  std::vector<std::wstring> cwd = testutil::Listing(cwd_);
  std::sort(cwd.begin(), cwd.end());
  EXPECT_EQ(cwd, (std::vector<std::wstring>{L"harness.exe", L"runtime-ended.marker",
                                             L"runtime-ended.marker.from", L"vcredist_x86.exe"}))
      << "written into the current folder";
  EXPECT_EQ(ReadAll(swapped), ReadAll(theirs)) << "the current folder's copy is the swapped-in one";
  EXPECT_EQ(testutil::Listing(temp_), std::vector<std::wstring>{}) << "the private folder is left";
}

// Another program of the user's renames the private folder away while the
// notice is on screen, and puts a folder of its own with a runtime
// installer in its place (or renames the program within it): neither can
// be renamed while the setup holds them, the setup's own copy runs, and
// the clean-up touches nothing of the other program's.
TEST_F(Worker, ThePrivateFolderCannotBeRenamedAwayWhileInUse) {
  SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_MS", L"0");
  const std::wstring theirs = base_ + L"\\theirs";
  ASSERT_TRUE(CreateDirectoryW(theirs.c_str(), nullptr));
  ASSERT_TRUE(testutil::WriteFile(theirs + L"\\vcredist_x86.exe", "theirs"));
  SetEnvironmentVariableW(L"TAVIRO_HARNESS_RENAME", theirs.c_str());
  std::vector<Event> events = Run(Pack({
      File(L"vcredist_x86.exe", ReadAll(testutil::FromUnixPath(TAVIRO_FAKE_RUNTIME_EXE)), L"0"),
  }));
  SetEnvironmentVariableW(L"TAVIRO_HARNESS_RENAME", nullptr);
  EXPECT_EQ(Texts(events, "rename"), (std::vector<std::string>{"program refused", "folder refused"}));
  EXPECT_EQ(events.back().kind, "done");
  EXPECT_EQ(exit_, 0);
  const std::string ran = ReadAll(cwd_ + L"\\runtime-ended.marker.from");
  EXPECT_EQ(ran.substr(0, temp_.size() + 8), Narrow(temp_ + L"\\taviro-")) << ran;
  EXPECT_EQ(ReadAll(theirs + L"\\vcredist_x86.exe"), "theirs") << "the clean-up reached another folder";
  EXPECT_EQ(testutil::Listing(temp_), std::vector<std::wstring>{}) << "the private folder is left";
}

// Where the private folder cannot be made, location-0 entries are written
// nowhere else: each is a failed write, and nothing of that name is started
// (not one the system would find on its search path either).
TEST_F(Worker, WithoutAPrivateFolderNothingOfLocationZeroIsWrittenOrStarted) {
  SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_MS", L"0");
  harnessTemp_ = base_ + L"\\missing";
  std::vector<Event> events = Run(Pack({
      File(L"a.txt", "a", L"1"),
      File(L"vcredist_x86.exe", ReadAll(testutil::FromUnixPath(TAVIRO_FAKE_RUNTIME_EXE)), L"0"),
  }));
  // Nothing will run: no notice says that something will.
  EXPECT_EQ(Texts(events, "box"), (std::vector<std::string>{"提示|写文件vcredist_x86.exe失败|none"}));
  EXPECT_EQ(finish_, "安装未能全部完成，以下项目失败：\\r\\nvcredist_x86.exe：写入失败，无法创建目标文件夹");
  EXPECT_EQ(exit_, 2);
  EXPECT_EQ(ReadAll(install_ + L"a.txt"), "a");
  EXPECT_EQ(testutil::Listing(cwd_), std::vector<std::wstring>{L"harness.exe"})
      << "written or started in the current folder";
}

// A location-0 program whose write fails (here: a second entry of the name
// of one still running, which the system will not replace) is not started:
// what lies under its name is not what this entry holds.
TEST_F(Worker, AProgramThatWasNotWrittenIsNotStarted) {
  const ULONGLONG start = testutil::Now();
  const std::string sleeper = ReadAll(testutil::FromUnixPath(TAVIRO_SLEEPER_EXE));
  std::vector<Event> events = Run(Pack({
      File(L"held.exe", sleeper, L"0"),
      File(L"held.exe", sleeper + "another", L"0"),
  }));
  Sleep(500);
  EXPECT_EQ(testutil::ProcessesStartedSince(L"held.exe", start).size(), 1u);
  testutil::EndProcessesStartedSince(L"held.exe", start);
  EXPECT_EQ(Texts(events, "box").size(), 1u);
  EXPECT_EQ(finish_.substr(0, finish_.find("\\r")), "安装未能全部完成，以下项目失败：");
  EXPECT_EQ(exit_, 2);
}

// Without a Programs folder the Start-menu group would be made at the root
// of the current drive: no folder is made, and the two links are failed
// items.
TEST_F(Worker, WithoutAProgramsFolderNoStartMenuFolderIsMade) {
  const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  HKEY folders;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &folders),
            ERROR_SUCCESS);
  wchar_t saved[MAX_PATH] = L"";
  DWORD type = REG_EXPAND_SZ, bytes = sizeof saved;
  const bool had = RegQueryValueExW(folders, L"Programs", nullptr, &type,
                                    reinterpret_cast<BYTE*>(saved), &bytes) == ERROR_SUCCESS;
  const wchar_t missing[] = L"Q:\\no-such-drive\\Programs";
  RegSetValueExW(folders, L"Programs", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(missing),
                 sizeof missing);
  wchar_t programs[MAX_PATH] = L"";
  const bool unknown = !SHGetSpecialFolderPathW(nullptr, programs, CSIDL_PROGRAMS, FALSE);
  std::vector<Event> events;
  // Made and removed again at once, the folder would not be seen
  // afterwards: what is made at the drive's root is watched meanwhile.
  std::vector<std::wstring> made;
  if (unknown) {
    HANDLE root = CreateFileW(L"C:\\", FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE |
                              FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                              nullptr);
    std::thread watcher([&] {
      alignas(DWORD) unsigned char changes[8192];
      DWORD got = 0;
      while (ReadDirectoryChangesW(root, changes, sizeof changes, FALSE,
                                   FILE_NOTIFY_CHANGE_DIR_NAME, &got, nullptr, nullptr) && got > 0) {
        for (auto* c = reinterpret_cast<FILE_NOTIFY_INFORMATION*>(changes);;
             c = reinterpret_cast<FILE_NOTIFY_INFORMATION*>(reinterpret_cast<unsigned char*>(c) +
                                                              c->NextEntryOffset)) {
          if (c->Action == FILE_ACTION_ADDED)
            made.push_back(std::wstring(c->FileName, c->FileNameLength / sizeof(wchar_t)));
          if (c->NextEntryOffset == 0) break;
        }
      }
    });
    events = Run(Pack({File(L"Quelmar.exe", "main", L"1"), File(L"UnInstall.exe", "un", L"1")}));
    Sleep(200);
    CancelIoEx(root, nullptr);
    watcher.join();
    CloseHandle(root);
  }
  if (had) {
    RegSetValueExW(folders, L"Programs", 0, type, reinterpret_cast<const BYTE*>(saved), bytes);
  } else {
    RegDeleteValueW(folders, L"Programs");
  }
  RegCloseKey(folders);
  ASSERT_TRUE(unknown) << "the Programs folder still resolves: " << Narrow(programs);
  EXPECT_EQ(events.back().kind, "done");
  EXPECT_EQ(finish_, "安装未能全部完成，以下项目失败："
                     "\\r\\nTavirov2.0\\Taviro.lnk：无法创建快捷方式"
                     "\\r\\nTavirov2.0\\御载Taviro.lnk：无法创建快捷方式");
  EXPECT_EQ(exit_, 2);
  EXPECT_EQ(std::count(made.begin(), made.end(), L"Tavirov2.0"), 0)
      << "a Start-menu folder at the root of the drive";
  EXPECT_FALSE(Exists(L"C:\\Tavirov2.0"));
  RemoveDirectoryW(L"C:\\Tavirov2.0");
}

TEST_F(Worker, FailedWritesAreReportedAndTheNextEntryFollows) {
  // A file held open by another process (a read-only one is no obstacle
  // to root under Wine), a file where a folder should be, a path that does
  // not fit 255 units.
  ASSERT_TRUE(testutil::WriteFile(install_ + L"locked.txt", "old"));
  HANDLE lock = CreateFileW((install_ + L"locked.txt").c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(testutil::WriteFile(install_ + L"blocker", "file"));
  const std::wstring longName = L"begin-" + std::wstring(140, L'n') + L"-end.txt";  // 150
  std::vector<uint8_t> payload = Pack({
      File(L"locked.txt", "new", L"1"),
      File(L"inside.txt", "x", L"1", L"blocker"),
      File(longName, "x", L"1", L"blocker"),
      File(std::wstring(199, L'n'), "x", L"1", std::wstring(100, L's')),
      File(L"after.txt", "after", L"1"),
  });
  std::vector<Event> events = Run(payload);
  CloseHandle(lock);
  std::vector<std::string> boxes = Texts(events, "box");
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0], "提示|写文件locked.txt失败" + kRetryLine + "|none");
  // Closing programs cannot help where a file stands in the folder's place:
  // no second line.
  EXPECT_EQ(boxes[1], "提示|写文件inside.txt失败|none");
  // A name too long for the box keeps its beginning and its ending, and the
  // box its own ending: 47 + 1 + 46 units of the name fill its 100.
  EXPECT_EQ(boxes[2], "提示|写文件begin-" + std::string(41, 'n') + "…" + std::string(38, 'n') +
                          "-end.txt失败|none");
  EXPECT_EQ(boxes[3], "提示|写文件" + std::string(47, 'n') + "…" + std::string(46, 'n') + "失败|none");
  std::vector<std::string> statuses = Texts(events, "status");
  ASSERT_EQ(statuses.size(), 6u);
  EXPECT_EQ(statuses[3], "正在复制文件 " + std::string(94, 'n') + "…" + std::string(93, 'n') + " ...");
  EXPECT_EQ(statuses[4], "正在复制文件 after.txt ...");
  EXPECT_EQ(Positions(events), (std::vector<int>{20, 40, 60, 80, 100}));
  EXPECT_EQ(ReadAll(install_ + L"locked.txt"), "old");
  EXPECT_EQ(ReadAll(install_ + L"after.txt"), "after");
  ExpectNoTemporaryFile(base_ + L"\\install");
  EXPECT_EQ(finish_.substr(0, finish_.find("\\r")), "安装未能全部完成，以下项目失败：");
  EXPECT_NE(finish_.find("\\r\\nlocked.txt：写入失败，文件正被其他程序使用\\r\\n"), std::string::npos)
      << finish_;
  EXPECT_NE(finish_.find("\\r\\n" + std::string(199, 'n').substr(0, 10)), std::string::npos) << finish_;
  EXPECT_NE(finish_.find("：写入失败，路径太长"), std::string::npos) << finish_;
  EXPECT_EQ(exit_, 2);
}

// The three answers to a failed write, on a target another program holds
// open: Ignore goes on without it, Retry (the holder lets go as it is
// answered) writes it, Abort writes nothing more and ties nothing into the
// system.
TEST_F(Worker, AnswersToAFailedWrite) {
  struct Case {
    const char* answer;
    bool packed;            // the payload packed: Retry decodes the entry again
    const char* target;     // the target's bytes afterwards
    bool after;             // the next entry was written
    bool integrated;        // shortcuts and registry were done
    std::string finish;
    int exitCode;
  } const cases[] = {
      {"ignore", false, "old", true, true,
       "安装未能全部完成，以下项目失败：\\r\\nlocked.txt：写入失败，文件正被其他程序使用", 2},
      {"retry", false, "new", true, true, "COMPLETE", 0},
      {"retry", true, "new", true, true, "COMPLETE", 0},
      {"abort", false, "old", false, false,
       "安装未能全部完成，以下项目失败：\\r\\nlocked.txt：写入失败，文件正被其他程序使用，安装已中止", 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.answer) + (k.packed ? ", packed" : ""));
    DeleteFileW((install_ + L"after.txt").c_str());
    ASSERT_TRUE(testutil::WriteFile(install_ + L"locked.txt", "old"));
    std::wstring sleeper = testutil::FromUnixPath(TAVIRO_SLEEPER_EXE);
    // A name per case: an event left set by one case never lets the next go.
    std::wstring release = L"TaviroHolderLetsGo-" + std::wstring(k.answer, k.answer + strlen(k.answer)) +
                           (k.packed ? L"-packed" : L"");
    testutil::Started holder(sleeper, L"90000 \"" + install_ + L"locked.txt\" " + release);
    ASSERT_TRUE(holder.ok);
    // The holder makes the event once it has the file open; one that could
    // not open it ends. A loaded machine can take seconds to start a process.
    HANDLE made = nullptr;
    for (int i = 0; i < 3000 && made == nullptr && !holder.Wait(0); ++i) {
      made = OpenEventW(SYNCHRONIZE, FALSE, release.c_str());
      if (made == nullptr) Sleep(10);
    }
    ASSERT_NE(made, nullptr) << "the holder never opened the file";
    CloseHandle(made);
    SetEnvironmentVariableA("TAVIRO_HARNESS_ANSWER", k.answer);
    SetEnvironmentVariableW(L"TAVIRO_HARNESS_RETRY_EVENT", release.c_str());
    std::vector<uint8_t> payload =
        Pack({File(L"locked.txt", "new", L"1"), File(L"after.txt", "after", L"1")});
    std::vector<Event> events = Run(k.packed ? Packed(payload) : payload);
    SetEnvironmentVariableA("TAVIRO_HARNESS_ANSWER", nullptr);
    SetEnvironmentVariableW(L"TAVIRO_HARNESS_RETRY_EVENT", nullptr);
    holder.End();

    EXPECT_GE(Texts(events, "box").size(), 1u);
    EXPECT_EQ(ReadAll(install_ + L"locked.txt"), k.target);
    EXPECT_EQ(Exists(install_ + L"after.txt"), k.after);
    std::vector<std::string> statuses = Texts(events, "status");
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "正在创建快捷方式..."), k.integrated ? 1 : 0);
    EXPECT_EQ(events.back().kind, "done");
    EXPECT_EQ(finish_, k.finish);
    EXPECT_EQ(exit_, k.exitCode);
    ExpectNoTemporaryFile(base_ + L"\\install");
  }
}

// A write refused because the target is a running program's own file names
// that program in the box, so the user knows what to close.
TEST_F(Worker, AFailedWriteNamesTheProgramRunningTheFile) {
  wchar_t system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  const std::wstring held = std::wstring(system) + L"\\taviro_held_program.exe";
  ASSERT_TRUE(CopyFileW(testutil::FromUnixPath(TAVIRO_SLEEPER_EXE).c_str(), held.c_str(), FALSE));
  {
    testutil::Started running(held, L"90000");
    ASSERT_TRUE(running.ok);
    std::vector<Event> events = Run(Pack({File(L"taviro_held_program.exe", "new", L"2")}));
    EXPECT_EQ(Texts(events, "box"),
              (std::vector<std::string>{"提示|写文件taviro_held_program.exe失败\\n请关闭正在使用该文件"
                                        "的程序（taviro_held_program.exe），然后重试。|none"}));
    EXPECT_EQ(exit_, 2);
  }
  DeleteFileW(held.c_str());
}

// A silent installation asks nobody: a file held for a moment is written on
// a later try (a second apart); one held for good gets three more, then is
// left beside its target for the next restart to move over it (3010), the
// list of moves naming the two; the runtime notice is not shown either.
TEST_F(Worker, SilentlyAFileInUseIsTriedAgainThenReplacedAtTheRestart) {
  struct Case {
    const wchar_t* holdMs;
    const char* target;
    bool atRestart;
    int exitCode;
  } const cases[] = {{L"1500", "new", false, 0}, {L"90000", "old", true, 3010}};
  SetEnvironmentVariableW(L"TAVIRO_HARNESS_SILENT", L"1");
  const std::vector<std::wstring> moves = testutil::PendingMoves();
  for (const Case& k : cases) {
    SCOPED_TRACE(Narrow(k.holdMs));
    DeleteFileW((install_ + L"after.txt").c_str());
    ASSERT_TRUE(testutil::WriteFile(install_ + L"locked.txt", "old"));
    std::wstring release = std::wstring(L"TaviroSilentHolder-") + k.holdMs;
    testutil::Started holder(testutil::FromUnixPath(TAVIRO_SLEEPER_EXE),
                             std::wstring(k.holdMs) + L" \"" + install_ + L"locked.txt\" " + release);
    ASSERT_TRUE(holder.ok);
    HANDLE made = nullptr;
    for (int i = 0; i < 3000 && made == nullptr && !holder.Wait(0); ++i) {
      made = OpenEventW(SYNCHRONIZE, FALSE, release.c_str());
      if (made == nullptr) Sleep(10);
    }
    ASSERT_NE(made, nullptr) << "the holder never opened the file";
    CloseHandle(made);
    std::vector<Event> events = Run(Pack({File(L"locked.txt", "new", L"1"),
                                          File(L"vcredist_x86.exe", "not started", L"1"),
                                          File(L"after.txt", "after", L"1")}));
    holder.End();
    EXPECT_EQ(Texts(events, "box"), std::vector<std::string>{});
    EXPECT_EQ(ReadAll(install_ + L"locked.txt"), k.target);
    EXPECT_EQ(ReadAll(install_ + L"after.txt"), "after");
    EXPECT_EQ(events.back().kind, "done");
    EXPECT_EQ(exit_, k.exitCode);
    std::vector<std::wstring> left;
    for (const std::wstring& name : testutil::Listing(base_ + L"\\install"))
      if (name.compare(0, 3, L"tvr") == 0) left.push_back(name);
    std::vector<std::wstring> added = testutil::PendingMoves();
    added.erase(added.begin(), added.begin() + std::min(moves.size(), added.size()));
    if (!k.atRestart) {
      EXPECT_EQ(left, std::vector<std::wstring>{});
      EXPECT_EQ(added, std::vector<std::wstring>{});
      continue;
    }
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(ReadAll(install_ + left[0]), "new");
    EXPECT_EQ(finish_, "COMPLETE\\r\\n需要重新启动计算机才能完成安装。");
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(CompareStringOrdinal(added[0].c_str(), -1, (L"\\??\\" + install_ + left[0]).c_str(), -1, TRUE),
              CSTR_EQUAL) << Narrow(added[0]);
    EXPECT_EQ(CompareStringOrdinal(added[1].c_str(), -1, (L"!\\??\\" + install_ + L"locked.txt").c_str(), -1, TRUE),
              CSTR_EQUAL) << Narrow(added[1]);
    EXPECT_TRUE(testutil::SetPendingMoves(moves));
    DeleteFileW((install_ + left[0]).c_str());
  }
  SetEnvironmentVariableW(L"TAVIRO_HARNESS_SILENT", nullptr);
}

// What the runtime installer's end says: its exit code, or that it could
// not be started at all.
TEST_F(Worker, TheRuntimeInstallersOutcomeIsReported) {
  struct Case {
    const wchar_t* exitCode;
    bool isProgram;
    std::string finish;
    int exitCode2;
  } const cases[] = {
      {L"0", true, "COMPLETE", 0},
      {L"1638", true, "COMPLETE", 0},
      {L"3010", true, "COMPLETE\\r\\n需要重新启动计算机才能完成运行库的安装。", 3010},
      {L"1641", true, "COMPLETE\\r\\n需要重新启动计算机才能完成运行库的安装。", 3010},
      {L"1603", true, "安装未能全部完成，以下项目失败：\\r\\nvcredist_x86.exe：安装失败，退出代码 1603", 2},
      {L"0", false, "安装未能全部完成，以下项目失败：\\r\\nvcredist_x86.exe：无法启动，错误 ", 2},
  };
  SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_MS", L"100");
  for (const Case& k : cases) {
    SCOPED_TRACE(Narrow(k.exitCode) + (k.isProgram ? "" : " not a program"));
    SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_EXIT", k.exitCode);
    std::string runtime = k.isProgram ? ReadAll(testutil::FromUnixPath(TAVIRO_FAKE_RUNTIME_EXE))
                                      : std::string("not a program");
    std::vector<Event> events = Run(Pack({File(L"vcredist_x86.exe", runtime, L"0")}));
    EXPECT_EQ(events.back().kind, "done");
    if (k.isProgram) {
      EXPECT_EQ(finish_, k.finish);
    } else {
      EXPECT_EQ(finish_.substr(0, k.finish.size()), k.finish);  // the system's error number follows
    }
    EXPECT_EQ(exit_, k.exitCode2);
  }
  SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_EXIT", nullptr);
}

// Drive T: is a 64 KiB tmpfs that with-tiny-drives.sh maps into the prefix
// where mounting is permitted. A file that does not fit is written short:
// that is a failed write, said as one, and the worker goes on.
TEST_F(Worker, AFullDriveIsAFailedWrite) {
  if (!testutil::HaveTinyDrives()) GTEST_SKIP() << testutil::NoTinyDrives();
  const std::wstring dir = L"T:\\worker-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  std::vector<Event> events = Run(Pack({
      File(L"big.bin", std::string(200 * 1024, 'b'), L"1"),
      File(L"after.txt", "after", L"1"),
  }), true, dir);
  std::vector<std::string> boxes = Texts(events, "box");
  ASSERT_FALSE(boxes.empty()) << "the short write passed for an installed file";
  EXPECT_NE(boxes[0].find("big.bin"), std::string::npos) << boxes[0];
  EXPECT_EQ(Positions(events), (std::vector<int>{50, 100}));
  EXPECT_EQ(events.back().kind, "done");
  testutil::RemoveTree(dir.substr(0, dir.size() - 1));
}

// An earlier installation on drive U:, 1 MiB, too small for the new one:
// what does not fit fails, the earlier file stays whole, nothing cut is
// left under a target name.
TEST_F(Worker, AFullDriveKeepsTheEarlierFilesWhole) {
  if (!testutil::HaveTinyDrives()) GTEST_SKIP() << testutil::NoTinyDrives();
  const wchar_t drive[] = L"U:\\";
  const std::wstring dir = std::wstring(drive) + L"Taviro\\";
  testutil::RemoveTree(dir.substr(0, dir.size() - 1));
  DeleteFileW((std::wstring(drive) + L"filler").c_str());
  CreateDirectoryW(dir.c_str(), nullptr);
  CreateDirectoryW((dir + L"bin").c_str(), nullptr);
  const std::string earlierMain(300000, 'E'), earlierLib(50000, 'e');
  ASSERT_TRUE(testutil::WriteFile(dir + L"Quelmar.exe", earlierMain));
  ASSERT_TRUE(testutil::WriteFile(dir + L"bin\\QmCore.dll", earlierLib));
  // Leaves 100 KB: room for the new library beside the earlier one, not
  // for the new main program.
  ULARGE_INTEGER free{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(drive, &free, nullptr, nullptr));
  ASSERT_GT(free.QuadPart, 100u * 1024);
  ASSERT_TRUE(testutil::WriteFile(std::wstring(drive) + L"filler",
                                  std::string(static_cast<size_t>(free.QuadPart - 100 * 1024), 'f')));

  const std::string newLib(60000, 'n'), newMain(400000, 'N');
  std::vector<Event> events = Run(Pack({File(L"QmCore.dll", newLib, L"1", L"bin"),
                                        File(L"Quelmar.exe", newMain, L"1"),
                                        File(L"note.txt", "note", L"1")}),
                                  true, dir);
  EXPECT_EQ(Texts(events, "box"),
            (std::vector<std::string>{"提示|写文件Quelmar.exe失败\\n磁盘空间不足，请释放磁盘空间后重试。|none"}));
  EXPECT_EQ(ReadAll(dir + L"Quelmar.exe"), earlierMain);
  EXPECT_EQ(ReadAll(dir + L"bin\\QmCore.dll"), newLib);
  EXPECT_EQ(ReadAll(dir + L"note.txt"), "note");
  ExpectNoTemporaryFile(dir + L".");
  ExpectNoTemporaryFile(dir + L"bin");
  EXPECT_EQ(finish_, "安装未能全部完成，以下项目失败：\\r\\nQuelmar.exe：写入失败，磁盘空间不足");
  EXPECT_EQ(exit_, 2);
  testutil::RemoveTree(dir.substr(0, dir.size() - 1));
  DeleteFileW((std::wstring(drive) + L"filler").c_str());
}

// Packed, each entry is decoded into its temporary file as it is written:
// the same files, texts and positions as from the stored container, for an
// entry that takes several steps of the decoder too.
TEST_F(Worker, PackedPayloadWritesWhatTheStoredOneWrites) {
  std::string big(3u << 20, 0);
  uint32_t x = 1;
  for (size_t i = 0; i < big.size() / 2; ++i) big[i] = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  std::copy(big.begin(), big.begin() + big.size() / 2, big.begin() + big.size() / 2);
  std::vector<uint8_t> payload = Packed(Pack({File(L"big.bin", big, L"1", L"data"),
                                              File(L"Quelmar.exe", "main program", L"1"),
                                              File(L"note.txt", "", L"1", L"Tmp\\deep")}));
  ASSERT_LT(payload.size(), big.size() * 3 / 4);
  std::vector<Event> events = Run(payload);
  EXPECT_EQ(Texts(events, "status"),
            (std::vector<std::string>{"正在复制文件 big.bin ...", "正在复制文件 Quelmar.exe ...",
                                      "正在复制文件 note.txt ...", "正在创建快捷方式..."}));
  EXPECT_EQ(Positions(events), (std::vector<int>{33, 66, 100}));
  EXPECT_TRUE(ReadAll(install_ + L"data\\big.bin") == big) << "the decoded bytes";
  EXPECT_EQ(ReadAll(install_ + L"Quelmar.exe"), "main program");
  EXPECT_TRUE(Exists(install_ + L"Tmp\\deep\\note.txt"));
  EXPECT_EQ(events.back().kind, "done");
  EXPECT_EQ(exit_, 0);
  ExpectNoTemporaryFile(install_ + L"data");
}

TEST_F(Worker, DamagedOrMissingPayloadInstallsNothing) {
  std::vector<uint8_t> good = Pack({File(L"a.txt", "a", L"1"), File(L"b.txt", "bbbb", L"1")});
  std::vector<uint8_t> cut(good.begin(), good.end() - 1);
  // A count of 0 or less holds no file, whatever follows it.
  std::vector<uint8_t> negative = good;
  negative[0] = negative[1] = negative[2] = negative[3] = 0xFF;
  struct Case {
    const char* what;
    std::vector<uint8_t> payload;
    bool withResource;
  } const cases[] = {{"cut short", cut, true},
                     {"no resource", {}, false},
                     {"too small", {1, 0}, true},
                     {"count 0", {0, 0, 0, 0}, true},
                     {"count 0, then bytes", {0, 0, 0, 0, 'x'}, true},
                     {"count -1, then whole entries", negative, true}};
  // Silent, nobody is told but the exit code: 1, as with the box.
  for (const wchar_t* silent : {static_cast<const wchar_t*>(nullptr), L"1"}) {
    SetEnvironmentVariableW(L"TAVIRO_HARNESS_SILENT", silent);
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.what) + (silent != nullptr ? ", silent" : ""));
      std::vector<Event> events = Run(k.payload, k.withResource);
      ASSERT_EQ(events.size(), silent != nullptr ? 1u : 2u);
      if (silent == nullptr) {
        EXPECT_EQ(events[0].kind + "|" + events[0].a + "|" + events[0].b + "|" + events[0].c,
                  "box|提示|安装数据已损坏，无法继续安装!|page");
      }
      EXPECT_EQ(events.back().kind, "aborted");
      EXPECT_EQ(exit_, 1);
      EXPECT_FALSE(Exists(install_ + L"a.txt"));
    }
  }
  SetEnvironmentVariableW(L"TAVIRO_HARNESS_SILENT", nullptr);
}

// A packed payload whose digest matches these very bytes (only a faulty
// packer makes one) is decoded once, as it is written: where its stream or
// an entry's header turns out damaged, the installation stops there, as
// Abort stops it (no links, no registry), says so, and lists the payload.
TEST_F(Worker, PackedPayloadFoundDamagedAsItIsDecodedStopsThere) {
  std::vector<uint8_t> good = Pack({File(L"a.txt", "a", L"1"), File(L"b.txt", "bbbb", L"1")});
  std::vector<uint8_t> packed = Packed(good);
  std::vector<uint8_t> cut(packed.begin(), packed.end() - 1), longer = packed;
  longer.push_back(0);
  // The second header names "b.txtx" where the index says five units.
  std::vector<uint8_t> renamed = good;
  renamed[4 + 940 + 1 + 4 + 10] = 'x';
  std::vector<uint8_t> misnamed = Packed(renamed);
  for (size_t i = 0; i < 2; ++i)
    misnamed[kPackedIndexOffset + kPackedIndexRecordSize + kIndexFileNameUnitsOffset + i] =
        packed[kPackedIndexOffset + kPackedIndexRecordSize + kIndexFileNameUnitsOffset + i];
  std::vector<uint8_t> misdigested = packed;
  misdigested[kPackedIndexOffset + kPackedIndexRecordSize + kIndexSha256Offset] ^= 1;
  struct Case {
    const char* what;
    std::vector<uint8_t> payload;
    bool secondWritten;
  } const cases[] = {{"cut inside the last file's data", cut, false},
                     {"a file whose bytes are not what the index says", misdigested, false},
                     {"a byte after its stream", longer, true},
                     {"a header the index does not describe", misnamed, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    testutil::RemoveTree(base_ + L"\\install");
    CreateDirectoryW(install_.c_str(), nullptr);
    std::vector<Event> events = Run(k.payload);
    EXPECT_EQ(Texts(events, "box"),
              std::vector<std::string>{"提示|安装数据已损坏，无法继续安装!|page"});
    std::vector<std::string> statuses = {"正在复制文件 a.txt ..."};
    if (k.secondWritten) statuses.push_back("正在复制文件 b.txt ...");
    EXPECT_EQ(Texts(events, "status"), statuses);
    EXPECT_EQ(ReadAll(install_ + L"a.txt"), "a");
    EXPECT_EQ(Exists(install_ + L"b.txt"), k.secondWritten);
    EXPECT_EQ(events.back().kind, "done");
    EXPECT_EQ(exit_, 2);
    EXPECT_NE(finish_.find("安装数据"), std::string::npos) << finish_;
  }
}

// A flipped bit anywhere (file data, a header, the count) passes or fails
// the structural check, but never the digest; a missing or cut digest is
// damage too. Nothing is written in any case.
TEST_F(Worker, PayloadThatDoesNotMatchItsDigestInstallsNothing) {
  std::vector<uint8_t> good = Pack({File(L"a.txt", "a", L"1"), File(L"b.txt", "bbbb", L"1")});
  const std::vector<uint8_t> digest = DigestOf(good);
  auto flipped = [&](size_t at, uint8_t bit) {
    std::vector<uint8_t> p = good;
    p[at] ^= bit;
    return p;
  };
  std::vector<uint8_t> cutDigest(digest.begin(), digest.end() - 1);
  std::vector<uint8_t> packed = Packed(good), packedFlipped = packed;
  packedFlipped[kPackedHeaderSize + 2] ^= 0x10;
  struct Case {
    const char* what;
    std::vector<uint8_t> payload, digest;
  } const cases[] = {
      {"a byte of the packed stream", packedFlipped, DigestOf(packed)},
      {"first file's data", flipped(4 + 940, 0x01), digest},
      {"last byte", flipped(good.size() - 1, 0x80), digest},
      {"a name in a header", flipped(4 + 940 + 1 + 4, 0x02), digest},
      {"no digest", good, kNoDigest},
      {"digest of 31 bytes", good, cutDigest},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    digest_ = k.digest;
    std::vector<Event> events = Run(k.payload);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind + "|" + events[0].a + "|" + events[0].b + "|" + events[0].c,
              "box|提示|安装数据已损坏，无法继续安装!|page");
    EXPECT_EQ(events[1].kind, "aborted");
    EXPECT_FALSE(Exists(install_ + L"a.txt"));
    EXPECT_FALSE(Exists(install_ + L"b.txt"));
  }
}

// Where the check of a large payload is not done when the worker needs it,
// the worker says what it waits for; the bar is left to the files.
TEST_F(Worker, LargePayloadShowsItsCheck) {
  std::string big(9u << 20, 'x');
  std::vector<Event> events =
      Run(Pack({File(L"big.bin", big, L"1"), File(L"small.txt", "s", L"1")}));
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0].kind + "|" + events[0].a, "status|正在校验安装数据...");
  EXPECT_EQ(events[1].kind + "|" + events[1].a, "status|正在复制文件 big.bin ...");
  EXPECT_EQ(Positions(events), (std::vector<int>{50, 100}));
  EXPECT_EQ(ReadAll(install_ + L"big.bin").size(), big.size());
  EXPECT_EQ(events.back().kind, "done");
}

}  // namespace
