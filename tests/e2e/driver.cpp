// Drives the real setup program from outside, as a user would, from a
// script of steps; reports every step and every page it sees. A step that
// does not come true in time fails with what is on the screen, and a
// picture of it.
//
// Usage: e2e_driver SETUP_EXE SCRIPT SHOT_DIR
// Script: UTF-8, one step a line ('#' starts a comment):
//   launch [ARGS]                   start SETUP_EXE (with ARGS, %VARS%
//                                   expanded) and wait for its first page
//   run ARGS                        start SETUP_EXE with ARGS (%VARS%
//                                   expanded), as a deployment tool does;
//                                   waits for no window
//   exit-unseen CODE                the program ends with CODE, and until then
//                                   no window of it is ever visible [300 s]
//   event NAME                      a named event exists [up to 10 s]
//   launch-program PATH [ARGS]      start another program of the prefix instead
//                                   (%VARS% expanded); its boxes and those of
//                                   the programs it starts are looked for
//   page NAME                       wait for the page (welcome licence folder
//                                   shortcut progress finish) [up to 90 s]
//   click ID                        press a visible, enabled control
//   expect-disabled ID              the control is there and disabled
//   type ID TEXT                    replace an edit box's text
//   expect-text ID TEXT             the control's text (ID -1: the page's
//                                   first control without an id)
//   expect-enabled ID               the control is there and enabled
//   answer BUTTON CAPTION TEXT      a message box with that caption and text:
//                                   press BUTTON (1 OK, 3 Abort, 4 Retry,
//                                   5 Ignore, 6 Yes, 7 No)
//   expect-box CAPTION TEXT         the next message box has that caption and
//                                   text (a picture; nothing pressed)
//   key CHORD...                    keystrokes through the system's input, as a
//                                   keyboard gives them: Enter Tab Space Esc,
//                                   a letter, with Shift+ Alt+ Ctrl+ before it
//   expect-focus ID|page            the keyboard focus is on that control of
//                                   the visible page (or on the page itself)
//   expect-selected ID              an edit box's whole text is selected
//   expect-check ID STATE           a check box's state (0 or 1)
//   expect-browser                  a folder browser is up
//   post-command ID                 post WM_COMMAND ID to the visible page, as
//                                   another program could
//   In TEXT, \n and \r stand for line breaks, \t for a tab.
//   browse LEAF PATH                the folder browser: select PATH (%VARS%
//                                   expanded) until the tree shows LEAF, OK
//   browse-root                     the folder browser: its root item, OK
//   shot NAME                       picture of the frame (and a box over it)
//   close                           close the frame as its close box does
//   hold SECONDS                    the frame is still there after SECONDS
//   exit CODE                       the program ends with CODE [up to 30 s]
//   running EXE                     a process of that name runs
//   gone EXE                        no process of that name runs [up to 30 s]
//   stop EXE                        end every process of that name
//   absent PATH                     the file or folder is gone [up to 30 s]
//   start COMMAND                   start a program of the prefix (%VARS%
//                                   expanded; the first word is the program)
//   title TEXT                      the frame's title (before launch; the
//                                   default is the demo product's)
//   expect-footer TEXT              the visible page's footer (its last control)
//   expect-version KEY TEXT         SETUP_EXE's version resource: the string
//                                   KEY, or with KEY "numbers" the fixed file
//                                   and product versions as a.b.c.d
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

PROCESS_INFORMATION gSetup{};
std::wstring gFrameTitle = L"Taviro安装程序";
std::wstring gShotDir;
int gShotCount = 0;

std::wstring Wide(const std::string& s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
  std::wstring w(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, &w[0], n);
  return w;
}
std::string Narrow(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, &s[0], n, nullptr, nullptr);
  return s;
}

std::wstring ClassOf(HWND w) {
  wchar_t c[64] = L"";
  GetClassNameW(w, c, 64);
  return c;
}
std::wstring TextOf(HWND w) {
  wchar_t t[1024] = L"";
  DWORD_PTR result = 0;
  SendMessageTimeoutW(w, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(t), SMTO_ABORTIFHUNG, 2000, &result);
  return t;
}

struct Search {
  DWORD process;
  bool wantBox;
  HWND found;
};
// A box may come from a program the launched one started (an uninstaller
// running from a copy of itself): its child processes count as its own.
bool gChildrenToo = false;
bool OfLaunched(DWORD process, DWORD launched) {
  if (process == launched) return true;
  if (!gChildrenToo) return false;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  // Up the parents, a few generations (Programs and Features starts the
  // uninstaller, which starts its copy).
  bool descends = false;
  for (int generation = 0; generation < 4 && !descends && process != 0; ++generation) {
    PROCESSENTRY32W e;
    e.dwSize = sizeof e;
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e))
      if (e.th32ProcessID == process) parent = e.th32ParentProcessID;
    descends = parent == launched;
    process = parent;
  }
  CloseHandle(snap);
  return descends;
}
BOOL CALLBACK FindTopLevel(HWND w, LPARAM p) {
  Search* s = reinterpret_cast<Search*>(p);
  DWORD process = 0;
  GetWindowThreadProcessId(w, &process);
  if (!IsWindowVisible(w)) return TRUE;
  bool dialog = ClassOf(w) == L"#32770";
  if (!(dialog && s->wantBox ? OfLaunched(process, s->process) : process == s->process)) return TRUE;
  if (s->wantBox ? dialog : TextOf(w) == gFrameTitle && !dialog) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}
HWND Frame() {
  Search s = {gSetup.dwProcessId, false, nullptr};
  EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&s));
  return s.found;
}
// A message box or a folder browser of the setup process.
HWND Dialog() {
  Search s = {gSetup.dwProcessId, true, nullptr};
  EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&s));
  return s.found;
}
HWND VisiblePage() {
  HWND frame = Frame();
  if (frame == nullptr) return nullptr;
  for (HWND c = GetWindow(frame, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c) && ClassOf(c) == L"#32770") return c;
  return nullptr;
}
// The version resource of `exe`, read by the system's own functions.
bool VersionSays(const std::wstring& exe, const std::string& key, const std::string& wanted) {
  DWORD handle = 0, size = GetFileVersionInfoSizeW(exe.c_str(), &handle);
  std::vector<BYTE> info(size);
  if (size == 0 || !GetFileVersionInfoW(exe.c_str(), 0, size, info.data())) return false;
  std::string seen;
  UINT length = 0;
  if (key == "numbers") {
    VS_FIXEDFILEINFO* fixed = nullptr;
    if (!VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length)) return false;
    char text[64];
    snprintf(text, sizeof text, "%lu.%lu.%lu.%lu %lu.%lu.%lu.%lu", fixed->dwFileVersionMS >> 16,
             fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16,
             fixed->dwFileVersionLS & 0xFFFF, fixed->dwProductVersionMS >> 16,
             fixed->dwProductVersionMS & 0xFFFF, fixed->dwProductVersionLS >> 16,
             fixed->dwProductVersionLS & 0xFFFF);
    seen = text;
  } else {
    wchar_t* text = nullptr;
    std::wstring query = L"\\StringFileInfo\\080404b0\\" + Wide(key);
    if (!VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&text), &length))
      return false;
    seen = Narrow(text);
  }
  printf("  version %s: %s\n", key.c_str(), seen.c_str());
  return seen == wanted;
}

// Pages are told apart by the controls only they have.
std::string PageName(HWND page) {
  if (page == nullptr) return "none";
  if (GetDlgItem(page, 1010)) return "licence";
  if (GetDlgItem(page, 1006)) return "shortcut";
  if (GetDlgItem(page, 1008)) return "progress";
  if (GetDlgItem(page, 1002)) return "finish";
  if (GetDlgItem(page, 3)) return "folder";
  if (GetDlgItem(page, 1004)) return "welcome";
  return "unknown";
}

void SaveShot(const std::string& name) {
  HWND frame = Frame();
  RECT r = {200, 200, 690, 540};
  if (frame != nullptr) GetWindowRect(frame, &r);
  HWND box = Dialog();
  if (box != nullptr) {  // take in the box too, wherever it stands; the box alone without a frame
    RECT b;
    GetWindowRect(box, &b);
    if (frame != nullptr)
      UnionRect(&r, &r, &b);
    else
      r = b;
  }
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  SelectObject(mem, old);
  BITMAPINFOHEADER bi = {sizeof bi, w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  int stride = (w * 3 + 3) / 4 * 4;
  std::vector<BYTE> bits(static_cast<size_t>(stride) * h);
  GetDIBits(mem, bmp, 0, h, bits.data(), reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS);
  BITMAPFILEHEADER fh = {0x4D42, static_cast<DWORD>(sizeof fh + sizeof bi + bits.size()), 0, 0,
                         sizeof fh + sizeof bi};
  char prefix[8];
  snprintf(prefix, sizeof prefix, "%02d-", ++gShotCount);
  std::wstring path = gShotDir + L"\\" + Wide(prefix + name) + L".bmp";
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (f != nullptr) {
    fwrite(&fh, sizeof fh, 1, f);
    fwrite(&bi, sizeof bi, 1, f);
    fwrite(bits.data(), bits.size(), 1, f);
    fclose(f);
  }
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  printf("  picture %s\n", Narrow(path).c_str());
}

// The setup program's window thread's focus.
HWND FocusOfSetup() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(gSetup.dwThreadId, &info) ? info.hwndFocus : nullptr;
}

std::string Describe(HWND w) {
  if (w == nullptr) return "nothing";
  HWND parent = GetParent(w);
  char text[160];
  snprintf(text, sizeof text, "[%d %s] on %s%s", GetDlgCtrlID(w), Narrow(ClassOf(w)).c_str(),
           ClassOf(w) == L"#32770" ? "its own" : PageName(parent).c_str(),
           parent != nullptr && !IsWindowVisible(parent) ? " (hidden)" : "");
  return text;
}

// Any visible top-level window of the setup process.
BOOL CALLBACK FindVisible(HWND w, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(w, &process);
  if (process != gSetup.dwProcessId || !IsWindowVisible(w)) return TRUE;
  *reinterpret_cast<HWND*>(found) = w;
  return FALSE;
}

BOOL CALLBACK DumpChild(HWND w, LPARAM) {
  if (IsWindowVisible(w))
    printf("    [%d %s%s] %s\n", GetDlgCtrlID(w), Narrow(ClassOf(w)).c_str(),
           IsWindowEnabled(w) ? "" : " disabled", Narrow(TextOf(w)).c_str());
  return TRUE;
}

// What the user would see: the page, its controls, a box over it.
void DumpScreen() {
  HWND page = VisiblePage();
  printf("  on screen: frame %s, page %s\n", Frame() ? "shown" : "absent", PageName(page).c_str());
  if (page != nullptr) EnumChildWindows(page, DumpChild, 0);
  printf("  focus: %s\n", Describe(FocusOfSetup()).c_str());
  if (HWND box = Dialog()) {
    printf("  dialog \"%s\":\n", Narrow(TextOf(box)).c_str());
    EnumChildWindows(box, DumpChild, 0);
  }
  SaveShot("failure");
}

template <typename F>
bool Within(int ms, F done) {
  DWORD end = GetTickCount() + ms;
  do {
    if (done()) return true;
    Sleep(50);
  } while (static_cast<LONG>(GetTickCount() - end) < 0);
  return done();
}

std::string gLastPage;
void NotePage() {
  std::string name = PageName(VisiblePage());
  if (name != gLastPage && name != "none") printf("  page: %s\n", name.c_str());
  gLastPage = name;
}

HWND Control(int id) {
  HWND page = VisiblePage();
  return page != nullptr ? GetDlgItem(page, id) : nullptr;
}

int32_t FindProcess(const std::wstring& exe, bool terminate) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W e;
  e.dwSize = sizeof e;
  int32_t found = -1;
  for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e)) {
    if (exe != e.szExeFile) continue;
    found = static_cast<int32_t>(e.th32ProcessID);
    if (terminate) {
      HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, e.th32ProcessID);
      if (p != nullptr) {
        TerminateProcess(p, 0);
        WaitForSingleObject(p, 5000);
        CloseHandle(p);
      }
    }
  }
  CloseHandle(snap);
  return found;
}

// The caret item's text of a tree in the setup process.
std::wstring RemoteCaretText(HWND tree) {
  HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (item == nullptr) return L"";
  HANDLE p = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE,
                         gSetup.dwProcessId);
  BYTE* remote = static_cast<BYTE*>(VirtualAllocEx(p, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE));
  TVITEMW tv{};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = reinterpret_cast<wchar_t*>(remote + 512);
  tv.cchTextMax = 1024;
  WriteProcessMemory(p, remote, &tv, sizeof tv, nullptr);
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote));
  wchar_t text[1024] = L"";
  ReadProcessMemory(p, remote + 512, text, sizeof text - 2, nullptr);
  VirtualFreeEx(p, remote, 0, MEM_RELEASE);
  CloseHandle(p);
  return text;
}

bool Browse(const std::wstring& path, const std::wstring& leaf, bool root) {
  HWND browser = nullptr;
  if (!Within(10000, [&] {
        browser = Dialog();
        return browser != nullptr && FindWindowExW(browser, nullptr, L"SysTreeView32", nullptr);
      }))
    return false;
  HWND tree = FindWindowExW(browser, nullptr, L"SysTreeView32", nullptr);
  // The tree fills itself after the browser shows; a selection made before
  // that is lost.
  Within(5000, [&] { return SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0) != 0; });
  Sleep(200);
  HANDLE p = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, gSetup.dwProcessId);
  void* remote = VirtualAllocEx(p, nullptr, (path.size() + 1) * 2, MEM_COMMIT, PAGE_READWRITE);
  WriteProcessMemory(p, remote, path.c_str(), (path.size() + 1) * 2, nullptr);
  bool there = false;
  // Under load the tree expands slowly: keep selecting, for at most 15 s.
  DWORD end = GetTickCount() + 15000;
  for (int i = 0; !there && static_cast<LONG>(GetTickCount() - end) < 0; ++i) {
    if (root) {
      HTREEITEM top = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
      SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(top));
    } else {
      SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(remote));
    }
    Sleep(300);
    there = i > 0 && (root || RemoteCaretText(tree) == leaf);
  }
  VirtualFreeEx(p, remote, 0, MEM_RELEASE);
  CloseHandle(p);
  HWND button = GetDlgItem(browser, there ? IDOK : IDCANCEL);
  if (button != nullptr) PostMessageW(button, BM_CLICK, 0, 0);
  return there;
}

// Wine's browser, under load, may not show a folder at all the first time:
// as a user would, cancel and browse again (the page's Browse, id 3), at
// most three times.
bool BrowseWithRetry(const std::wstring& path, const std::wstring& leaf, bool root) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) {
      printf("  the browser did not show it; browsing again\n");
      if (!Within(5000, [] { return Dialog() == nullptr; })) return false;
      HWND browse = Control(3);
      if (browse == nullptr || !PostMessageW(browse, BM_CLICK, 0, 0)) return false;
    }
    if (Browse(path, leaf, root)) return true;
  }
  return false;
}

// A text of the script with its \n and \r turned into line breaks.
std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() &&
        (text[i + 1] == 'n' || text[i + 1] == 'r' || text[i + 1] == 't')) {
      char c = text[++i];
      out += c == 'n' ? '\n' : c == 'r' ? '\r' : '\t';
    } else {
      out += text[i];
    }
  }
  return out;
}

// "Shift+Tab", "Alt+N", "Enter": the virtual keys, modifiers first.
bool ParseChord(const std::string& chord, std::vector<WORD>* keys) {
  std::string rest = chord;
  struct Named {
    const char* name;
    WORD key;
  } const names[] = {{"Shift", VK_SHIFT}, {"Alt", VK_MENU}, {"Ctrl", VK_CONTROL},
                     {"Enter", VK_RETURN}, {"Tab", VK_TAB},    {"Space", VK_SPACE},
                     {"Esc", VK_ESCAPE},  {"Up", VK_UP},      {"Down", VK_DOWN}};
  for (;;) {
    size_t plus = rest.find('+');
    std::string part = rest.substr(0, plus);
    WORD key = 0;
    for (const Named& n : names)
      if (part == n.name) key = n.key;
    if (key == 0 && part.size() == 1 && isalnum(static_cast<unsigned char>(part[0])))
      key = static_cast<WORD>(toupper(static_cast<unsigned char>(part[0])));
    if (key == 0) return false;
    keys->push_back(key);
    if (plus == std::string::npos) return true;
    rest = rest.substr(plus + 1);
  }
}

// Presses the keys of a chord in order and lets them go in reverse.
void SendChord(const std::vector<WORD>& keys) {
  std::vector<INPUT> inputs;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < keys.size(); ++i) {
      WORD key = keys[pass == 0 ? i : keys.size() - 1 - i];
      INPUT in{};
      in.type = INPUT_KEYBOARD;
      in.ki.wVk = key;
      in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
      in.ki.dwFlags = pass == 0 ? 0 : KEYEVENTF_KEYUP;
      inputs.push_back(in);
    }
  }
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// The keys go where the system sends them: to the setup program's active
// window, brought to the front first as a user's click would.
bool Keys(const std::string& chords) {
  std::vector<std::vector<WORD>> all;
  std::istringstream in(chords);
  for (std::string chord; in >> chord;) {
    std::vector<WORD> keys;
    if (!ParseChord(chord, &keys)) {
      printf("  unknown key %s\n", chord.c_str());
      return false;
    }
    all.push_back(keys);
  }
  HWND target = Dialog() != nullptr ? Dialog() : Frame();
  if (target == nullptr) return false;
  DWORD process = 0;
  GetWindowThreadProcessId(GetForegroundWindow(), &process);
  if (process != gSetup.dwProcessId) SetForegroundWindow(target);
  for (const std::vector<WORD>& keys : all) {
    SendChord(keys);
    Sleep(60);
  }
  return true;
}

// Waits for the next message box; true when it has that caption and text.
bool SeeBox(const std::string& caption, const std::string& text, HWND* found) {
  HWND box = nullptr;
  if (!Within(60000, [&] {
        box = Dialog();
        return box != nullptr && GetDlgItem(box, 0xFFFF) != nullptr;
      }))
    return false;
  Sleep(300);
  std::string seenCaption = Narrow(TextOf(box)), seenText = Narrow(TextOf(GetDlgItem(box, 0xFFFF)));
  printf("  box \"%s\": %s\n", seenCaption.c_str(), seenText.c_str());
  SaveShot("box");
  *found = box;
  return seenCaption == caption && seenText == Unescaped(text);
}

// One step; false when it did not come true.
bool Step(const std::wstring& exe, const std::string& line) {
  std::istringstream in(line);
  std::string verb, a;
  in >> verb;
  std::string rest;
  std::getline(in >> std::ws, rest);
  std::istringstream words(rest);
  words >> a;
  std::string afterFirst;
  std::getline(words >> std::ws, afterFirst);

  if (verb == "title") {
    gFrameTitle = Wide(rest);
    return true;
  }
  if (verb == "expect-footer") {
    return Within(5000, [&] {
      HWND page = VisiblePage();
      HWND last = page != nullptr ? GetWindow(GetWindow(page, GW_CHILD), GW_HWNDLAST) : nullptr;
      return last != nullptr && Narrow(TextOf(last)) == rest;
    });
  }
  if (verb == "expect-version") return VersionSays(exe, a, afterFirst);
  if (verb == "launch") {
    wchar_t args[2048] = L"";
    if (!rest.empty() && !ExpandEnvironmentStringsW(Wide(rest).c_str(), args, 2048)) return false;
    std::wstring cmd = L"\"" + exe + L"\"" + (args[0] != 0 ? L" " + std::wstring(args) : L"");
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &gSetup))
      return false;
    return Within(30000, [] { return Frame() != nullptr && VisiblePage() != nullptr; });
  }
  if (verb == "run") {
    wchar_t args[2048];
    if (!ExpandEnvironmentStringsW(Wide(rest).c_str(), args, 2048)) return false;
    if (gSetup.hProcess != nullptr) {
      CloseHandle(gSetup.hProcess);
      CloseHandle(gSetup.hThread);
    }
    gSetup = PROCESS_INFORMATION{};
    std::wstring cmd = L"\"" + exe + L"\" " + args;
    printf("  command line: %s\n", Narrow(cmd).c_str());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    return CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          &gSetup) != 0;
  }
  if (verb == "exit-unseen") {
    DWORD end = GetTickCount() + 300000;
    int looks = 0;
    while (WaitForSingleObject(gSetup.hProcess, 20) == WAIT_TIMEOUT) {
      HWND shown = nullptr;
      EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&shown));
      ++looks;
      if (shown != nullptr) {
        printf("  a window is visible: \"%s\" [%s]\n", Narrow(TextOf(shown)).c_str(),
               Narrow(ClassOf(shown)).c_str());
        return false;
      }
      if (static_cast<LONG>(GetTickCount() - end) >= 0) return false;
    }
    DWORD code = 999;
    GetExitCodeProcess(gSetup.hProcess, &code);
    printf("  exit code %lu, no window in %d looks\n", code, looks);
    return static_cast<int>(code) == atoi(a.c_str());
  }
  if (verb == "event") {
    return Within(10000, [&] {
      HANDLE e = OpenEventW(SYNCHRONIZE, FALSE, Wide(a).c_str());
      if (e != nullptr) CloseHandle(e);
      return e != nullptr;
    });
  }
  if (verb == "launch-program") {
    wchar_t command[1024];
    if (!ExpandEnvironmentStringsW(Wide(rest).c_str(), command, 1024)) return false;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    gChildrenToo = true;
    return CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &gSetup);
  }
  if (verb == "page") {
    bool ok = Within(90000, [&] {
      NotePage();
      return PageName(VisiblePage()) == a && Dialog() == nullptr;
    });
    if (ok) Sleep(300);  // let it paint before a picture
    return ok;
  }
  if (verb == "click") {
    HWND c = Control(atoi(a.c_str()));
    if (!Within(5000, [&] { return (c = Control(atoi(a.c_str()))) && IsWindowVisible(c) && IsWindowEnabled(c); }))
      return false;
    return PostMessageW(c, BM_CLICK, 0, 0);
  }
  if (verb == "expect-disabled") {
    HWND c = Control(atoi(a.c_str()));
    return c != nullptr && !IsWindowEnabled(c);
  }
  if (verb == "expect-enabled") {
    HWND c = Control(atoi(a.c_str()));
    return c != nullptr && IsWindowEnabled(c);
  }
  if (verb == "type") {
    HWND c = Control(atoi(a.c_str()));
    std::wstring text = Wide(afterFirst);
    return c != nullptr && IsWindowEnabled(c) &&
           SendMessageW(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  if (verb == "expect-text") {
    return Within(5000, [&] {
      HWND c = Control(atoi(a.c_str()));
      return c != nullptr && Narrow(TextOf(c)) == Unescaped(afterFirst);
    });
  }
  if (verb == "answer" || verb == "expect-box") {
    std::istringstream parts(verb == "answer" ? afterFirst : rest);
    std::string caption, text;
    parts >> caption;
    std::getline(parts >> std::ws, text);
    HWND box = nullptr;
    if (!SeeBox(caption, text, &box)) return false;
    if (verb == "expect-box") return true;
    HWND button = GetDlgItem(box, atoi(a.c_str()));
    if (button == nullptr) return false;
    PostMessageW(button, BM_CLICK, 0, 0);
    return Within(5000, [&] { return !IsWindow(box) || !IsWindowVisible(box); });
  }
  if (verb == "key") return Keys(rest);
  if (verb == "expect-focus") {
    HWND wanted = nullptr;
    bool ok = Within(5000, [&] {
      HWND page = VisiblePage();
      wanted = a == "page" ? page : page != nullptr ? GetDlgItem(page, atoi(a.c_str())) : nullptr;
      return wanted != nullptr && FocusOfSetup() == wanted;
    });
    if (!ok) printf("  the focus is on %s\n", Describe(FocusOfSetup()).c_str());
    return ok;
  }
  if (verb == "expect-selected") {
    HWND c = Control(atoi(a.c_str()));
    if (c == nullptr) return false;
    DWORD_PTR selection = 0;
    SendMessageTimeoutW(c, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 2000, &selection);
    size_t length = TextOf(c).size();
    printf("  selection %u to %u of %u\n", LOWORD(selection), HIWORD(selection), static_cast<unsigned>(length));
    return LOWORD(selection) == 0 && HIWORD(selection) == length && length > 0;
  }
  if (verb == "expect-check") {
    return Within(5000, [&] {
      HWND c = Control(atoi(a.c_str()));
      DWORD_PTR state = 99;
      if (c != nullptr) SendMessageTimeoutW(c, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &state);
      return c != nullptr && static_cast<int>(state) == atoi(afterFirst.c_str());
    });
  }
  if (verb == "expect-browser") {
    return Within(10000, [] {
      HWND d = Dialog();
      return d != nullptr && FindWindowExW(d, nullptr, L"SysTreeView32", nullptr) != nullptr;
    });
  }
  if (verb == "post-command") {
    HWND page = VisiblePage();
    return page != nullptr && PostMessageW(page, WM_COMMAND, static_cast<WPARAM>(atoi(a.c_str())), 0);
  }
  if (verb == "browse") {
    wchar_t path[MAX_PATH];
    if (!ExpandEnvironmentStringsW(Wide(afterFirst).c_str(), path, MAX_PATH)) return false;
    return BrowseWithRetry(path, Wide(a), false);
  }
  if (verb == "browse-root") return BrowseWithRetry(L"", L"", true);
  if (verb == "shot") {
    SaveShot(a);
    return true;
  }
  if (verb == "close") return PostMessageW(Frame(), WM_CLOSE, 0, 0);
  if (verb == "hold") {
    Sleep(atoi(a.c_str()) * 1000);
    return Frame() != nullptr && WaitForSingleObject(gSetup.hProcess, 0) == WAIT_TIMEOUT;
  }
  if (verb == "exit") {
    if (WaitForSingleObject(gSetup.hProcess, 30000) != WAIT_OBJECT_0) return false;
    DWORD code = 999;
    GetExitCodeProcess(gSetup.hProcess, &code);
    printf("  exit code %lu\n", code);
    return static_cast<int>(code) == atoi(a.c_str());
  }
  if (verb == "running") return Within(10000, [&] { return FindProcess(Wide(a), false) != -1; });
  if (verb == "gone") return Within(30000, [&] { return FindProcess(Wide(a), false) == -1; });
  if (verb == "start") {
    wchar_t command[1024];
    if (!ExpandEnvironmentStringsW(Wide(rest).c_str(), command, 1024)) return false;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &started))
      return false;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
  }
  if (verb == "absent") {
    std::wstring path = Wide(rest);
    return Within(30000, [&] { return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES; });
  }
  if (verb == "stop") {
    FindProcess(Wide(a), true);
    return true;
  }
  printf("  unknown step\n");
  return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: e2e_driver SETUP_EXE SCRIPT SHOT_DIR\n");
    return 2;
  }
  setvbuf(stdout, nullptr, _IONBF, 0);
  gShotDir = argv[3];
  CreateDirectoryW(gShotDir.c_str(), nullptr);
  std::ifstream script(argv[2]);
  if (!script) {
    fprintf(stderr, "cannot read %s\n", Narrow(argv[2]).c_str());
    return 2;
  }
  int number = 0;
  for (std::string line; std::getline(script, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    line = line.substr(start);
    printf("step %d: %s\n", ++number, line.c_str());
    if (!Step(argv[1], line)) {
      printf("FAILED at step %d: %s\n", number, line.c_str());
      DumpScreen();
      if (gSetup.hProcess != nullptr) TerminateProcess(gSetup.hProcess, 99);
      return 1;
    }
  }
  printf("all %d steps done\n", number);
  return 0;
}
