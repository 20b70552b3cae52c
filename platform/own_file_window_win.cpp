// The program's own file, read a window at a time.
#include "own_file_window.h"

#include <windows.h>

#include <string.h>

namespace {

// The file offset of the image bytes at `rva`, by the section that holds
// them; false when no section holds all `size` of them in the file.
bool FileOffsetOf(const uint8_t* base, uint32_t rva, uint32_t size, uint32_t* offset) {
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
  const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return false;
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    const uint64_t start = section->VirtualAddress, end = start + section->SizeOfRawData;
    // The sum is taken in 64 bits so that a large `size` cannot wrap past the check. With a
    // section at 0x3000, 0x800 raw bytes and file pointer 0x1C00, rva 0x3100 and size 0x200 end at
    // 0x3300, within 0x3800, and give offset 0x1D00.
    if (rva < start || rva + static_cast<uint64_t>(size) > end) continue;
    *offset = static_cast<uint32_t>(rva - start + section->PointerToRawData);
    return true;
  }
  return false;
}

bool ReadAt(HANDLE file, uint64_t offset, uint8_t* into, uint32_t size) {
  // The offset travels with the call, so no file pointer has to be set first; a short read counts
  // as a failure.
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  return ReadFile(file, into, size, &got, &at) && got == size;
}

// May hand out fewer bytes than wanted, so a caller goes on from `offset + *got`. With the window
// on bytes 0 to 1048575, 4096 bytes wanted at 1048000 yield 576. The pointer lies in the shared
// buffer and holds good only until a later call refills it.
const uint8_t* ReadWindow(void* context, uint32_t offset, uint32_t want, uint32_t* got) {
  OwnFileWindow* w = static_cast<OwnFileWindow*>(context);
  *got = 0;
  if (offset >= w->Size || want == 0) return nullptr;
  if (offset < w->Start || offset >= w->Start + w->Length) {
    uint32_t n = w->Size - offset < kOwnFileWindowBytes ? w->Size - offset : kOwnFileWindowBytes;
    // Emptied before the read: if it fails, the buffer may be partly overwritten and must not pass
    // for the old range.
    w->Length = 0;
    if (!ReadAt(static_cast<HANDLE>(w->File), static_cast<uint64_t>(w->FileOffset) + offset,
                w->Buffer, n))
      return nullptr;
    w->Start = offset;
    w->Length = n;
  }
  uint32_t held = w->Start + w->Length - offset;
  *got = want < held ? want : held;
  return w->Buffer + (offset - w->Start);
}

}  // namespace

bool OpenOwnFileWindow(const uint8_t* bytes, uint32_t size, OwnFileWindow* window) {
  *window = OwnFileWindow{{ReadWindow, window}, INVALID_HANDLE_VALUE, 0, size, nullptr, 0, 0};
  HMODULE module = nullptr;
  wchar_t path[MAX_PATH];
  // The module is found by an address inside it, and its reference count is left alone, so there
  // is nothing to release.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(bytes), &module))
    return false;
  DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  const uint8_t* base = reinterpret_cast<const uint8_t*>(module);
  if (n == 0 || n >= MAX_PATH || bytes < base ||
      !FileOffsetOf(base, static_cast<uint32_t>(bytes - base), size, &window->FileOffset))
    return false;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  window->File = file;
  window->Buffer = static_cast<uint8_t*>(
      VirtualAlloc(nullptr, kOwnFileWindowBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  // The file must hold what the image shows there: its first and last bytes
  // compared (the digest, read through the window, vouches for the rest).
  const uint32_t probe = size < 4096 ? size : 4096;
  uint32_t got = 0;
  const uint8_t* first = window->Buffer != nullptr ? ReadWindow(window, 0, probe, &got) : nullptr;
  bool same = first != nullptr && got == probe && memcmp(first, bytes, probe) == 0;
  // For 10000 bytes the two probes cover 0 to 4095 and 5904 to 9999. A `size` of 0 fails at the
  // first probe, since ReadWindow returns null there.
  const uint8_t* last = same ? ReadWindow(window, size - probe, probe, &got) : nullptr;
  same = last != nullptr && got == probe && memcmp(last, bytes + size - probe, probe) == 0;
  if (!same) {
    CloseOwnFileWindow(window);
    return false;
  }
  return true;
}

void CloseOwnFileWindow(OwnFileWindow* window) {
  // Also called on a half-opened window, whose buffer may be null. The fields are reset so that a
  // second call releases nothing twice.
  if (window->Buffer != nullptr) VirtualFree(window->Buffer, 0, MEM_RELEASE);
  if (window->File != INVALID_HANDLE_VALUE) CloseHandle(static_cast<HANDLE>(window->File));
  window->Buffer = nullptr;
  window->File = INVALID_HANDLE_VALUE;
  window->Length = 0;
}
