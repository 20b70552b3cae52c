// One of the demo product's libraries; built under several names.
#include <windows.h>

extern "C" __declspec(dllexport) const wchar_t* TaviroDemoLibraryName() {
  return TAVIRO_LIBRARY_NAME;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
