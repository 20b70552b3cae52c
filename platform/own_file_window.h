// Bytes of the program's own module read from its file a window at a time,
// instead of through the mapped image: every page of the image read stays
// in the process's working set under Wine, so a payload of 1 GiB read in
// place would make the process 1 GiB large. Read this way, the process
// holds one window, whatever the size.
#pragma once

#include <stdint.h>

#include "payload_stream.h"

constexpr uint32_t kOwnFileWindowBytes = 1u << 20;

struct OwnFileWindow {
  PayloadSource Source;  // reads offsets from `Bytes` on
  void* File;            // the program's file (HANDLE), shared for reading only
  uint32_t FileOffset;   // where `Bytes` lie in it
  uint32_t Size;
  uint8_t* Buffer;       // kOwnFileWindowBytes
  uint32_t Start, Length;  // the bytes of `Bytes` it holds
};

// A window on `size` bytes at `bytes`, which lie in the program's own module
// (a resource of it). False, with nothing held, when the file cannot be
// opened, does not hold them (a compressed or moved image), or no buffer can
// be had: the caller reads them in place then. While it is open nobody may
// write the file.
bool OpenOwnFileWindow(const uint8_t* bytes, uint32_t size, OwnFileWindow* window);

void CloseOwnFileWindow(OwnFileWindow* window);
