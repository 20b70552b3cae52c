// Helpers shared by the Win32 tests: scratch folders, files, attributes.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace testutil {

// A Unix path of the build tree as Wine shows it (drive Z: is "/").
inline std::wstring FromUnixPath(const std::string& unixPath) {
  std::wstring out = L"Z:";
  for (char c : unixPath) out += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return out;
}

// Removes a folder tree, clearing read-only attributes on the way.
inline void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW e;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &e);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = e.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring path = folder + L"\\" + name;
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find, &e));
    FindClose(find);
  }
  SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(folder.c_str());
}

// An empty folder C:\taviro-WHAT-PID for a test, whatever an earlier run
// left there.
// A machine where no program has the demo product's URL scheme: an
// installation by an earlier test leaves it naming that test's folder, and
// a scheme that names another program is left alone.
inline void ForgetUrlScheme() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Ondix"); }

inline std::wstring Scratch(const wchar_t* what) {
  std::wstring dir =
      L"C:\\taviro-" + std::wstring(what) + L"-" + std::to_wstring(GetCurrentProcessId());
  RemoveTree(dir);
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

#ifdef TAVIRO_MARKER_DLL
// A copy of the marker library under `name` in `folder`; loaded, it leaves
// NAME.loaded beside itself.
inline bool Plant(const std::wstring& folder, const std::wstring& name) {
  return CopyFileW(FromUnixPath(TAVIRO_MARKER_DLL).c_str(), (folder + L"\\" + name).c_str(),
                   FALSE) != 0;
}
#endif

inline bool WriteFile(const std::wstring& path, const std::string& data) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = ::WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
  CloseHandle(h);
  return ok && written == data.size();
}

// The file's bytes; "<missing>" when it cannot be opened. Also one another
// process still writes (the events of a helper that did not end).
inline std::string ReadAll(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string data;
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) data.append(buffer, n);
  CloseHandle(h);
  return data;
}

inline bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The file's bytes; none when it is not there.
inline std::vector<uint8_t> ReadBytes(const std::wstring& path) {
  if (!Exists(path)) return {};
  std::string data = ReadAll(path);
  return std::vector<uint8_t>(data.begin(), data.end());
}

inline DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

// The entries of a folder in the order the listing returns them.
inline std::vector<std::wstring> Listing(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW e;
  HANDLE find = FindFirstFileW((folder + L"\\*.*").c_str(), &e);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring name = e.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &e));
  FindClose(find);
  return names;
}

// Whether with-tiny-drives.sh has mapped its small volumes as drives T: and
// U:; the cases that need them skip with NoTinyDrives() otherwise.
inline bool HaveTinyDrives() {
  const char* drives = getenv("TAVIRO_TINY_DRIVES");
  return drives != nullptr && std::string(drives) == "T: U:";
}
// Why there are none: the case runs outside with-tiny-drives.sh (its
// *AsRoot test runs it with them), or that could not mount them.
inline const char* NoTinyDrives() {
  return getenv("TAVIRO_TINY_DRIVES") == nullptr
             ? "a small-drive case: its *AsRoot test runs it on small drives"
             : "no small drives: mounting a tmpfs needs root; run as root, the tests run this "
               "case (tests/win32/with-tiny-drives.sh)";
}

// Now, in FILETIME units: what "started since" compares with.
inline ULONGLONG Now() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return static_cast<ULONGLONG>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
}

// Running processes named `name` that were created at or after `since`:
// what a test started, not what ran before it.
inline std::vector<DWORD> ProcessesStartedSince(const wchar_t* name, ULONGLONG since) {
  std::vector<DWORD> found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W e;
  e.dwSize = sizeof e;
  for (BOOL more = Process32FirstW(snapshot, &e); more; more = Process32NextW(snapshot, &e)) {
    if (lstrcmpiW(e.szExeFile, name) != 0) continue;
    HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, e.th32ProcessID);
    FILETIME created, exited, kernel, user;
    if (p != nullptr && GetProcessTimes(p, &created, &exited, &kernel, &user) &&
        WaitForSingleObject(p, 0) == WAIT_TIMEOUT &&
        (static_cast<ULONGLONG>(created.dwHighDateTime) << 32 | created.dwLowDateTime) >= since)
      found.push_back(e.th32ProcessID);
    if (p != nullptr) CloseHandle(p);
  }
  CloseHandle(snapshot);
  return found;
}

// Ends what a test started: every process named `name` started since
// `since`, waited for, with `exitCode` as its own.
inline void EndProcessesStartedSince(const wchar_t* name, ULONGLONG since, UINT exitCode = 99) {
  for (DWORD id : ProcessesStartedSince(name, since)) {
    HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (p == nullptr) continue;
    TerminateProcess(p, exitCode);
    WaitForSingleObject(p, 5000);
    CloseHandle(p);
  }
}

// A process a test starts, ended with it: a failed assertion leaves
// nothing running that holds a file or the test's output open.
struct Started {
  PROCESS_INFORMATION info{};
  bool ok = false;
  // Runs `exe` with `args` after its quoted name, in `cwd` (the test's own
  // when empty).
  explicit Started(const std::wstring& exe, const std::wstring& args = L"",
                   const std::wstring& cwd = L"") {
    std::wstring line = L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    ok = CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                        cwd.empty() ? nullptr : cwd.c_str(), &si, &info) != 0;
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  // Whether it ended within `ms`.
  bool Wait(DWORD ms) { return ok && WaitForSingleObject(info.hProcess, ms) == WAIT_OBJECT_0; }
  // 12345 when there is none to read.
  DWORD ExitCode() {
    DWORD code = 12345;
    if (ok) GetExitCodeProcess(info.hProcess, &code);
    return code;
  }
  void End() {
    if (!ok) return;
    TerminateProcess(info.hProcess, 0);
    WaitForSingleObject(info.hProcess, 10000);
  }
  ~Started() {
    if (!ok) return;
    End();
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
};

// While it lives, the program file `exe` (a bare name) loads the libraries
// `names` from the file a search finds, as Windows does, where Wine would
// use its built-in copy whatever file lies beside the program. Tests that
// plant libraries need it; the name of the copy they run keeps it to them.
class PreferPlantedLibraries {
 public:
  PreferPlantedLibraries(const std::wstring& exe, const std::vector<std::wstring>& names)
      : app_(L"Software\\Wine\\AppDefaults\\" + exe) {
    HKEY key;
    if (RegCreateKeyW(HKEY_CURRENT_USER, (app_ + L"\\DllOverrides").c_str(), &key) != ERROR_SUCCESS)
      return;
    const wchar_t order[] = L"native,builtin";
    for (const std::wstring& name : names)
      RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(order), sizeof order);
    RegCloseKey(key);
  }
  ~PreferPlantedLibraries() {
    RegDeleteKeyW(HKEY_CURRENT_USER, (app_ + L"\\DllOverrides").c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, app_.c_str());
  }

 private:
  std::wstring app_;
};

inline std::string Narrow(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, &s[0], n, nullptr, nullptr);
  return s;
}

// The system's moves for the next restart, as MoveFileExW lists them: a
// source, then its target (empty: the source is deleted).
inline std::vector<std::wstring> PendingMoves() {
  std::vector<wchar_t> data(65536);
  DWORD type = 0, bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                   L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, &type, data.data(),
                   &bytes) != ERROR_SUCCESS)
    return {};
  std::vector<std::wstring> names;
  for (const wchar_t* p = data.data(); p < data.data() + bytes / sizeof(wchar_t);
       p += wcslen(p) + 1)
    names.push_back(p);
  // Pairs: an odd string at the end is the list's terminator. (An empty
  // string before it is the target of a deletion, and stays.)
  if (names.size() % 2 == 1 && names.back().empty()) names.pop_back();
  return names;
}

// Puts the list back as it was before a case added to it.
inline bool SetPendingMoves(const std::vector<std::wstring>& names) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                    KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return false;
  std::wstring data;
  for (const std::wstring& n : names) data += n + L'\0';
  data += L'\0';
  LSTATUS status = names.empty()
                       ? RegDeleteValueW(key, L"PendingFileRenameOperations")
                       : RegSetValueExW(key, L"PendingFileRenameOperations", 0, REG_MULTI_SZ,
                                        reinterpret_cast<const BYTE*>(data.data()),
                                        static_cast<DWORD>(data.size() * sizeof(wchar_t)));
  RegCloseKey(key);
  return status == ERROR_SUCCESS || (names.empty() && status == ERROR_FILE_NOT_FOUND);
}

}  // namespace testutil
