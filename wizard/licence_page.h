// The licence document streamed into the licence page's rich edit control.
#pragma once

#include <windows.h>
#include <richedit.h>

// A read position over a document in memory: the stream's cookie.
struct LicenceStream {
  const BYTE* Bytes;
  DWORD Size;
  DWORD Position;
};

// Delivers at most `offered` bytes from the cookie's position per call and
// 0 bytes at the end, so that a document of any size streams whole.
DWORD CALLBACK LicenceStreamCallback(DWORD_PTR cookie, LPBYTE buffer, LONG offered, LONG* delivered);

// Streams `stream` into `control` as RTF.
void StreamLicence(HWND control, LicenceStream* stream);
