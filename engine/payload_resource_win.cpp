// Opening the payload container from the module's resources.
#include <windows.h>

#include "payload_resource.h"

bool OpenPayloadContainer(PayloadContainer* container) {
  MakePayloadContainer(nullptr, 0, container, nullptr);
  HRSRC found = FindResourceExW(nullptr, L"DAT", MAKEINTRESOURCEW(kPayloadResourceId),
                                kResourceLanguage);
  if (found == nullptr) return false;
  HGLOBAL loaded = LoadResource(nullptr, found);
  if (loaded == nullptr) return false;
  const void* bytes = LockResource(loaded);
  DWORD size = SizeofResource(nullptr, found);
  if (bytes == nullptr ||
      !MakePayloadContainer(static_cast<const uint8_t*>(bytes), size, container, nullptr)) {
    FreeResource(loaded);
    MakePayloadContainer(nullptr, 0, container, nullptr);
    return false;
  }
  container->Resource = loaded;
  return true;
}

void ClosePayloadContainer(PayloadContainer* container) {
  if (container->Resource != nullptr) FreeResource(static_cast<HGLOBAL>(container->Resource));
  MakePayloadContainer(nullptr, 0, container, nullptr);
}
