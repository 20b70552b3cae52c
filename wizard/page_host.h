// The progress page as the installation worker's host: the worker on a
// thread of its own, asking with boxes over the wizard and reporting to the
// page's status line and bar by synchronous messages.
#pragma once

#include <windows.h>

// Sent to the page as the worker's last act when it has run (wParam 0,
// lParam 0).
constexpr UINT WM_INSTALL_DONE = WM_USER + 121;
// Sent instead when nothing was installed (wParam: the exit code the setup
// program ends with): the payload is missing or damaged (1), or the user
// cancelled before the first write (1602).
constexpr UINT WM_INSTALL_ABORTED = WM_USER + 122;

// Sent to the page while the worker waits for the runtime installer:
// wParam 1 when a wait begins; wParam 0 when it has ended, with lParam a
// manual-reset event. A nonzero answer to the end holds the worker until
// the page sets the event.
constexpr UINT WM_RUNTIME_WAIT = WM_USER + 123;

// Starts the worker for `page` (its status label and progress bar) on a new
// thread whose handle is closed at once: nothing waits for it. False when
// the thread cannot be had (nothing started then).
bool StartInstallWorker(HWND page, HWND status, HWND progress);

// The box for a missing or damaged payload, before the first page or before
// the first write: one text for both.
void ShowDamagedPayload(HWND owner);
