// Hosts the installation worker without the wizard: a hidden page with a
// real status label and a real progress bar, the worker started as the
// progress page starts it, and every status text, position, message box and
// completion written in order to an event file (UTF-8, one per line,
// tab-separated). Message boxes are answered with OK; a write-failure box
// (Abort/Retry/Ignore) as TAVIRO_HARNESS_ANSWER says: "abort", "retry" or
// (by default) "ignore"; before a Retry it sets the named event
// TAVIRO_HARNESS_RETRY_EVENT names, if any, so a program holding the file can
// let go at that moment. With TAVIRO_WATCH set to paths joined by "|", every
// status text and box also carries the sizes those files had at that moment
// (-1: absent), joined the same way; a level "*" in such a path stands for
// the first folder found there. The runtime-installer stand-in, wherever it
// is started, leaves its marker in the harness's current folder. At the end
// come the finish page's text (its own text given as "COMPLETE") and the
// exit code the setup program would end with. With TAVIRO_HARNESS_SILENT
// set, the worker runs with the silent installation's host (on a thread of
// its own here, so the events still come in order) and its links for all
// users. With TAVIRO_HARNESS_SWAP
// set to "FROM|TO", FROM is copied over TO while the runtime installer's
// notice is on screen, as another program of the user's could; with
// TAVIRO_HARNESS_RENAME, the private folder is renamed away instead. The private
// folder is made in the harness's own temporary folder (TMP), which the
// tests choose, not in the system's.
//
// Usage: worker_harness EVENTS INSTALL_DIR
// The payload is the program's own DAT/114 resource; tests put it in a copy
// of this program with UpdateResource.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "install_report.h"
#include "install_worker.h"
#include "page_host.h"
#include "private_folder.h"
#include "setup_modes.h"
#include "setup_profile.h"

namespace {

bool UserTemp(TextUnit (&parent)[kPrivateFolderUnits]) {
  DWORD n = GetTempPathW(kPrivateFolderUnits, parent);
  return n > 0 && n < kPrivateFolderUnits;
}

FILE* gEvents;
CRITICAL_SECTION gLock;
HWND gPage;
DWORD gUiThread, gWatcherThread;
ULONGLONG gStartTick, gDoneTick;
WNDPROC gStaticProc, gProgressProc;

void Event(const wchar_t* kind, const wchar_t* a = L"", const wchar_t* b = L"",
           const wchar_t* c = L"", const wchar_t* d = L"") {
  EnterCriticalSection(&gLock);
  wchar_t raw[2048], line[4096];
  _snwprintf(raw, 2047, d[0] != 0 ? L"%ls\t%ls\t%ls\t%ls\t%ls" : L"%ls\t%ls\t%ls\t%ls", kind, a,
             b, c, d);
  raw[2047] = 0;
  // One event a line: line breaks inside a text are written as \n and \r.
  size_t used = 0;
  for (const wchar_t* p = raw; *p != 0 && used < 4093; ++p) {
    if (*p == L'\n' || *p == L'\r') {
      line[used++] = L'\\';
      line[used++] = *p == L'\n' ? L'n' : L'r';
    } else {
      line[used++] = *p;
    }
  }
  line[used] = 0;
  char utf8[16384];
  int n = WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8, sizeof utf8, nullptr, nullptr);
  if (n > 0) fprintf(gEvents, "%s\n", utf8);
  fflush(gEvents);
  LeaveCriticalSection(&gLock);
}

// Whether the test's runtime-installer stand-in has ended: it leaves this
// file in the current folder as its last act.
const wchar_t* MarkerState() {
  return GetFileAttributesW(L"runtime-ended.marker") != INVALID_FILE_ATTRIBUTES ? L"ended"
                                                                                : L"running";
}

// `path` with its level "\\*\\" (if any) replaced by the first folder there.
void ExpandFolderWildcard(const wchar_t* path, wchar_t (&out)[MAX_PATH]) {
  wcsncpy(out, path, MAX_PATH - 1);
  out[MAX_PATH - 1] = 0;
  const wchar_t* star = wcsstr(path, L"\\*\\");
  if (star == nullptr) return;
  wchar_t pattern[MAX_PATH];
  size_t head = static_cast<size_t>(star - path) + 2;
  wcsncpy(pattern, path, head);
  pattern[head] = 0;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(pattern, &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && entry.cFileName[0] != L'.') {
      _snwprintf(out, MAX_PATH - 1, L"%.*ls%ls%ls", static_cast<int>(head - 1), path,
                 entry.cFileName, star + 2);
      break;
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

// The sizes of the TAVIRO_WATCH files now, into `out` (capacity 512).
const wchar_t* WatchedSizes(wchar_t* out) {
  out[0] = 0;
  wchar_t paths[2048];
  DWORD n = GetEnvironmentVariableW(L"TAVIRO_WATCH", paths, 2048);
  if (n == 0 || n >= 2048) return out;
  size_t used = 0;
  for (wchar_t* path = paths; path != nullptr && used < 480;) {
    wchar_t* next = wcschr(path, L'|');
    if (next != nullptr) *next++ = 0;
    wchar_t found[MAX_PATH];
    ExpandFolderWildcard(path, found);
    WIN32_FILE_ATTRIBUTE_DATA data;
    long long size = GetFileAttributesExW(found, GetFileExInfoStandard, &data)
                         ? (static_cast<long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow)
                         : -1;
    used += _snwprintf(out + used, 511 - used, used == 0 ? L"%lld" : L"|%lld", size);
    path = next;
  }
  out[511] = 0;
  return out;
}

LRESULT CALLBACK StatusProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  wchar_t sizes[512];
  if (m == WM_SETTEXT) Event(L"status", reinterpret_cast<const wchar_t*>(lp), L"", L"", WatchedSizes(sizes));
  return CallWindowProcW(gStaticProc, w, m, wp, lp);
}

LRESULT CALLBACK ProgressProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == PBM_SETPOS) {
    wchar_t pos[16];
    _snwprintf(pos, 15, L"%d", static_cast<int>(wp));
    pos[15] = 0;
    Event(L"progress", pos, MarkerState());
  }
  return CallWindowProcW(gProgressProc, w, m, wp, lp);
}

ULONGLONG Ticks(const FILETIME& t) {
  return static_cast<ULONGLONG>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

// Processor time of the worker thread alone (every thread of the process
// but the page's and the box watcher's), in ms; it is blocked in its last
// SendMessage while this runs.
ULONGLONG WorkerThreadMs() {
  ULONGLONG total = 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 t;
  t.dwSize = sizeof t;
  for (BOOL more = Thread32First(snapshot, &t); more; more = Thread32Next(snapshot, &t)) {
    if (t.th32OwnerProcessID != GetCurrentProcessId() || t.th32ThreadID == gUiThread ||
        t.th32ThreadID == gWatcherThread)
      continue;
    HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, t.th32ThreadID);
    FILETIME c, e, k, u;
    if (thread != nullptr && GetThreadTimes(thread, &c, &e, &k, &u)) total += Ticks(k) + Ticks(u);
    if (thread != nullptr) CloseHandle(thread);
  }
  CloseHandle(snapshot);
  return total / 10000;
}

LRESULT CALLBACK PageProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_INSTALL_DONE || m == WM_INSTALL_ABORTED) {
    wchar_t cpu[32];
    _snwprintf(cpu, 31, L"%llu", WorkerThreadMs());
    cpu[31] = 0;
    Event(L"worker-cpu-ms", cpu);
    gDoneTick = GetTickCount64();
    if (m == WM_INSTALL_DONE) {
      wchar_t text[kFinishTextUnits];
      ComposeFinishText(gInstallReport, L"COMPLETE", text, kFinishTextUnits);
      Event(L"finish", text);
      wchar_t code[16];
      _snwprintf(code, 15, L"%d", InstallExitCode(gInstallReport));
      code[15] = 0;
      Event(L"exit", code);
    } else {  // the exit code the worker sends, as the page ends with it
      wchar_t code[16];
      _snwprintf(code, 15, L"%d", static_cast<int>(wp));
      code[15] = 0;
      Event(L"exit", code);
    }
    Event(m == WM_INSTALL_DONE ? L"done" : L"aborted");
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

// With TAVIRO_HARNESS_RENAME set to a folder THEIRS: the private folder
// (the one taviro-* folder of the harness's temporary folder) renamed
// away and THEIRS put in its place, and its runtime installer renamed, as
// another program of the user's could try while the notice is on screen.
void RenameWhileTheNoticeShows() {
  wchar_t theirs[MAX_PATH], temp[MAX_PATH], pattern[MAX_PATH], found[MAX_PATH], away[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"TAVIRO_HARNESS_RENAME", theirs, MAX_PATH);
  if (n == 0 || n >= MAX_PATH || GetTempPathW(MAX_PATH, temp) == 0) return;
  _snwprintf(pattern, MAX_PATH, L"%lstaviro-*", temp);
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(pattern, &entry);
  if (find == INVALID_HANDLE_VALUE) return Event(L"rename", L"no private folder");
  FindClose(find);
  _snwprintf(found, MAX_PATH, L"%ls%ls", temp, entry.cFileName);
  _snwprintf(away, MAX_PATH, L"%ls-away", found);
  wchar_t program[MAX_PATH], other[MAX_PATH];
  _snwprintf(program, MAX_PATH, L"%ls\\vcredist_x86.exe", found);
  _snwprintf(other, MAX_PATH, L"%ls\\other.exe", found);
  Event(L"rename", MoveFileW(program, other) ? L"program moved" : L"program refused");
  bool moved = MoveFileW(found, away);
  Event(L"rename", moved ? L"folder moved" : L"folder refused");
  if (moved) MoveFileW(theirs, found);
}

void SwapWhileTheNoticeShows() {
  RenameWhileTheNoticeShows();
  wchar_t swap[2 * MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"TAVIRO_HARNESS_SWAP", swap, 2 * MAX_PATH);
  wchar_t* to = n > 0 && n < 2 * MAX_PATH ? wcschr(swap, L'|') : nullptr;
  if (to == nullptr) return;
  *to++ = 0;
  Event(L"swap", CopyFileW(swap, to, FALSE) ? L"copied" : L"failed");
}

BOOL CALLBACK AnswerBox(HWND window, LPARAM) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t cls[32];
  if (process != GetCurrentProcessId() || !IsWindowVisible(window) ||
      !GetClassNameW(window, cls, 32) || wcscmp(cls, L"#32770") != 0)
    return TRUE;
  wchar_t caption[256] = L"", text[1024] = L"";
  GetWindowTextW(window, caption, 256);
  GetDlgItemTextW(window, 0xFFFF, text, 1024);
  HWND owner = GetWindow(window, GW_OWNER);
  wchar_t sizes[512];
  Event(L"box", caption, text, owner == gPage ? L"page" : owner == nullptr ? L"none" : L"other",
        WatchedSizes(sizes));
  int answer = IDOK;
  if (wcsncmp(text, L"为了程序能正常运行", 9) == 0) SwapWhileTheNoticeShows();
  if (GetDlgItem(window, IDIGNORE) != nullptr) {
    char how[16] = "";
    GetEnvironmentVariableA("TAVIRO_HARNESS_ANSWER", how, sizeof how);
    answer = strcmp(how, "abort") == 0 ? IDABORT : strcmp(how, "retry") == 0 ? IDRETRY : IDIGNORE;
    wchar_t release[64] = L"";
    DWORD named = GetEnvironmentVariableW(L"TAVIRO_HARNESS_RETRY_EVENT", release, 64);
    if (answer == IDRETRY && named > 0 && named < 64) {
      HANDLE event = OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, release);
      if (event != nullptr) {
        SetEvent(event);
        CloseHandle(event);
      }
    }
  }
  SendMessageW(window, WM_COMMAND, answer, 0);
  return TRUE;
}

// The silent host's worker, ending as the page's does.
DWORD WINAPI SilentWorker(void*) {
  int code = RunInstallation(SilentInstallHost());
  SendMessageW(gPage, code == 0 ? WM_INSTALL_DONE : WM_INSTALL_ABORTED, static_cast<WPARAM>(code), 0);
  return 1;
}

DWORD WINAPI BoxWatcher(void*) {
  for (;;) {
    EnumWindows(AnswerBox, 0);
    Sleep(20);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  gPrivateFolderParent = UserTemp;
  gEvents = _wfopen(argv[1], L"wb");
  if (gEvents == nullptr) return 2;
  InitializeCriticalSection(&gLock);
  // Libraries are looked for as the setup program looks for them; with
  // TAVIRO_HARNESS_NO_DEFAULT_DIRS as they are where the system lacks that.
  if (GetEnvironmentVariableW(L"TAVIRO_HARNESS_NO_DEFAULT_DIRS", nullptr, 0) == 0)
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);

  ResetInstallState(&gInstallState, gSetupProfile);
  wcsncpy(gInstallState.InstallDir, argv[2], kInstallDirUnits - 1);
  gInstallState.InstallDir[kInstallDirUnits - 1] = 0;
  const bool silent = GetEnvironmentVariableW(L"TAVIRO_HARNESS_SILENT", nullptr, 0) > 0;
  gInstallState.LinksForAllUsers = silent ? 1 : 0;
  // The group under the Start menu, as the shortcut page (or the silent
  // installation, under the all-users one) composes it: on nothing where
  // that folder is unknown.
  if (!SHGetSpecialFolderPathW(nullptr, gInstallState.ProgramsDir,
                               silent ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS,
                               FALSE))
    gInstallState.ProgramsDir[0] = 0;
  _snwprintf(gInstallState.StartMenuDir, kStartMenuDirUnits - 1, L"%ls\\%ls",
             gInstallState.ProgramsDir, gInstallState.GroupName);
  gInstallState.StartMenuDir[kStartMenuDirUnits - 1] = 0;
  wchar_t marker[MAX_PATH];
  if (GetFullPathNameW(L"runtime-ended.marker", MAX_PATH, marker, nullptr) < MAX_PATH)
    SetEnvironmentVariableW(L"TAVIRO_FAKE_RUNTIME_MARKER", marker);

  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  WNDCLASSW page = {};
  page.lpfnWndProc = PageProc;
  page.hInstance = GetModuleHandleW(nullptr);
  page.lpszClassName = L"TaviroWorkerHarness";
  RegisterClassW(&page);
  gPage = CreateWindowExW(0, page.lpszClassName, L"harness", WS_OVERLAPPEDWINDOW, 0, 0, 400, 200,
                          nullptr, nullptr, page.hInstance, nullptr);
  HWND status = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 10, 380, 20, gPage,
                                reinterpret_cast<HMENU>(1007), page.hInstance, nullptr);
  HWND progress = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 10, 40, 380, 20,
                                  gPage, reinterpret_cast<HMENU>(1008), page.hInstance, nullptr);
  // Without its windows the worker could tell nothing and the loop below
  // would never end (a virtual display that is gone): say so and stop.
  if (gPage == nullptr || status == nullptr || progress == nullptr) {
    wchar_t error[16];
    _snwprintf(error, 15, L"%lu", GetLastError());
    error[15] = 0;
    Event(L"nowindow", error);
    return 4;
  }
  gStaticProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StatusProc)));
  gProgressProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(progress, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ProgressProc)));

  gUiThread = GetCurrentThreadId();
  CreateThread(nullptr, 0, BoxWatcher, nullptr, 0, &gWatcherThread);
  gStartTick = GetTickCount64();
  if (silent ? CreateThread(nullptr, 0, SilentWorker, nullptr, 0, nullptr) == nullptr
             : !StartInstallWorker(gPage, status, progress)) {
    Event(L"nostart");
    return 3;
  }
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }

  // Figures for the benchmarks: processor time, peak private memory and
  // peak resident set.
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  ULONGLONG cpu100ns = Ticks(kernel) + Ticks(user);
  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  wchar_t cpu[32], peak[32], elapsed[32], resident[32];
  _snwprintf(cpu, 31, L"%llu", cpu100ns / 10000);
  cpu[31] = 0;
  _snwprintf(peak, 31, L"%lu", static_cast<unsigned long>(memory.PeakPagefileUsage));
  peak[31] = 0;
  _snwprintf(elapsed, 31, L"%llu", gDoneTick - gStartTick);
  elapsed[31] = 0;
  _snwprintf(resident, 31, L"%lu", static_cast<unsigned long>(memory.PeakWorkingSetSize));
  resident[31] = 0;
  // process cpu ms, peak private bytes, worker wall ms (start to done),
  // peak resident bytes
  Event(L"figures", cpu, peak, elapsed, resident);
  fclose(gEvents);
  return 0;
}
