// Copies a program and puts a payload container into the copy as its
// DAT/114 resource (language 2052), the way the setup program carries one,
// with the digest taviro-pack wrote beside it (CONTAINER.sha256) as DAT/115.
// Usage: embed_payload PROGRAM COPY CONTAINER
#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "resource_ids.h"

namespace {

bool ReadAll(const wchar_t* path, std::vector<char>* data) {
  FILE* f = _wfopen(path, L"rb");
  if (f == nullptr) return false;
  char buffer[1 << 16];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
    data->insert(data->end(), buffer, buffer + n);
  fclose(f);
  return true;
}

bool Put(HANDLE update, int id, std::vector<char>& data) {
  return UpdateResourceW(update, L"DAT", MAKEINTRESOURCEW(id), SETUP_RESOURCE_LANGUAGE, data.data(),
                         static_cast<DWORD>(data.size()));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  std::vector<char> data, digest;
  if (!ReadAll(argv[3], &data) || !ReadAll((std::wstring(argv[3]) + L".sha256").c_str(), &digest))
    return 1;
  if (!CopyFileW(argv[1], argv[2], FALSE)) return 1;
  HANDLE update = BeginUpdateResourceW(argv[2], FALSE);
  if (update == nullptr || !Put(update, IDR_PAYLOAD, data) ||
      !Put(update, IDR_PAYLOAD_DIGEST, digest))
    return 1;
  return EndUpdateResourceW(update, FALSE) ? 0 : 1;
}
