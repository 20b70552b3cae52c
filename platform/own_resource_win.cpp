// Finding, loading and locking a resource of the program's own module.
#include "own_resource.h"

#include <windows.h>

#include "resource_ids.h"

const uint8_t* LockOwnResource(const wchar_t* type, int id, uint32_t* size, void** handle) {
  *size = 0;
  if (handle != nullptr) *handle = nullptr;
  HRSRC found = FindResourceExW(nullptr, type, MAKEINTRESOURCEW(id), SETUP_RESOURCE_LANGUAGE);
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(nullptr, found);
  if (loaded == nullptr) return nullptr;
  const uint8_t* bytes = static_cast<const uint8_t*>(LockResource(loaded));
  if (bytes == nullptr) return nullptr;
  *size = SizeofResource(nullptr, found);
  if (handle != nullptr) *handle = loaded;
  return bytes;
}
