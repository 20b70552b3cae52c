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

// VirtualUnlock on a range that was never locked takes its pages out of the
// working set (and answers ERROR_NOT_LOCKED, which is expected here). They
// are clean pages of the mapped image: read again, they come back from the
// file, so a large payload holds no more resident memory than a small one.
void DropFromWorkingSet(const uint8_t* bytes, uint32_t size) {
  if (size != 0) VirtualUnlock(const_cast<uint8_t*>(bytes), size);
}
