// Helpers shared by the Win32 tests: scratch folders, files, attributes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testutil {

// A Unix path of the build tree as Wine shows it (drive Z: is "/").
inline std::wstring FromUnixPath(const char* unixPath) {
  std::wstring out = L"Z:";
  for (const char* p = unixPath; *p != 0; ++p) out += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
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

inline bool WriteFile(const std::wstring& path, const std::string& data) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = ::WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
  CloseHandle(h);
  return ok && written == data.size();
}

inline bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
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

inline std::string Narrow(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, &s[0], n, nullptr, nullptr);
  return s;
}

}  // namespace testutil
