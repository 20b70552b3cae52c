// The frame window that holds the pages, and whether it may be closed.
#pragma once

#include <windows.h>

bool RegisterFrameClass(HINSTANCE instance);
HWND CreateFrameWindow(HINSTANCE instance);
// Refuses or allows closing the frame (close box, system menu, Alt+F4).
void SetInstallRunning(bool running);
// Offers or withdraws the close box alone, InstallRunning unchanged.
void EnableFrameClose(bool enabled);
