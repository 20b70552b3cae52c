// Copies a program and puts a payload container into the copy as its
// DAT/114 resource (language 2052), the way the setup program carries one.
// Usage: embed_payload PROGRAM COPY CONTAINER
#include <windows.h>

#include <stdio.h>

#include <vector>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  FILE* f = _wfopen(argv[3], L"rb");
  if (f == nullptr) return 1;
  std::vector<char> data;
  char buffer[1 << 16];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) data.insert(data.end(), buffer, buffer + n);
  fclose(f);
  if (!CopyFileW(argv[1], argv[2], FALSE)) return 1;
  HANDLE update = BeginUpdateResourceW(argv[2], FALSE);
  if (update == nullptr ||
      !UpdateResourceW(update, L"DAT", MAKEINTRESOURCEW(114), 2052, data.data(), static_cast<DWORD>(data.size())))
    return 1;
  return EndUpdateResourceW(update, FALSE) ? 0 : 1;
}
