// Placeholder for a runtime library of the demo payload. The setup program
// writes it only where the system folder lacks the real one, so the demo
// setup is for test machines.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
