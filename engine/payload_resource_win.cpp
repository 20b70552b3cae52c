// Opening the payload container from the module's resources.
#include <windows.h>

#include "own_file_window.h"
#include "own_resource.h"
#include "payload_check.h"
#include "payload_resource.h"

bool OpenPayloadContainer(PayloadContainer* container) {
  MakePayloadContainer(nullptr, 0, container, nullptr);
  uint32_t size;
  void* loaded;
  const uint8_t* bytes = LockOwnResource(L"DAT", kPayloadResourceId, &size, &loaded);
  if (bytes == nullptr) return false;
  if (!MakePayloadContainer(bytes, size, container, nullptr)) {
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

// Wine's VirtualUnlock keeps the pages; it drops them on MEM_RESET, which
// here covers only whole pages inside this entry's data: bytes nothing reads
// again, so even where the image is private memory no other entry is touched.
void ReleasePayloadPages(const PayloadEntry& entry) {
  if (entry.DataSize == 0) return;
  DropFromWorkingSet(entry.Data, entry.DataSize);
  const uintptr_t page = 4096;  // x86
  uintptr_t first = (reinterpret_cast<uintptr_t>(entry.Data) + page - 1) & ~(page - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(entry.Data) + entry.DataSize) & ~(page - 1);
  if (end > first) VirtualAlloc(reinterpret_cast<void*>(first), end - first, MEM_RESET, PAGE_NOACCESS);
}

namespace {

void* AllocatePages(size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}
void ReleasePages(void* block) { VirtualFree(block, 0, MEM_RELEASE); }

}  // namespace

const PayloadMemory kPayloadPages = {AllocatePages, ReleasePages};

void DropPayloadInput(const PayloadContainer& payload, uint32_t begin, uint32_t end) {
  if (end > payload.Size) end = payload.Size;
  if (begin < end) DropFromWorkingSet(payload.Bytes + begin, end - begin);
}

namespace {

CheckedPayloadRecord gPayload;

}  // namespace

const CheckedPayloadRecord* CheckedPayload() {
  static int state;  // 0 not yet looked at, 1 checked, -1 missing or damaged
  if (state == 0) {
    PayloadContainer& embedded = gPayload.Embedded;
    bool ok = OpenPayloadContainer(&embedded);
    if (ok && IsPackedPayload(embedded.Bytes, embedded.Size)) {
      ok = SummarizePackedIndex(embedded.Bytes, embedded.Size, &gPayload.Summary, nullptr);
    } else if (ok) {
      // Its headers are read through a window, not in place: in place each
      // one would keep its page of the image resident.
      OwnFileWindow window;
      bool windowed = OpenOwnFileWindow(embedded.Bytes, embedded.Size, &window);
      ok = CheckEmbeddedPayload(embedded.Bytes, embedded.Size, &kPayloadPages, &gPayload.Summary,
                                nullptr, windowed ? &window.Source : nullptr);
      if (windowed) CloseOwnFileWindow(&window);
      if (ok) DropFromWorkingSet(embedded.Bytes, embedded.Size);  // read again only to write
    }
    if (!ok) ClosePayloadContainer(&embedded);
    state = ok ? 1 : -1;
  }
  return state > 0 ? &gPayload : nullptr;
}

const PayloadSummary* CheckedPayloadSummary() {
  const CheckedPayloadRecord* checked = CheckedPayload();
  return checked != nullptr ? &checked->Summary : nullptr;
}
