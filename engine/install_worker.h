// The installation worker: extracts the payload on a thread of its own and
// reports to the progress page by synchronous messages.
#pragma once

#include <windows.h>

// Sent to PageWindow as the worker's last act (wParam 0, lParam 0).
constexpr UINT WM_INSTALL_DONE = WM_USER + 121;
// Sent instead when nothing was installed (wParam: the exit code the setup
// program ends with): the payload is missing or damaged (1), or the user
// cancelled before the first write (1602).
constexpr UINT WM_INSTALL_ABORTED = WM_USER + 122;

// Sent to PageWindow while the worker waits for the runtime installer:
// wParam 1 when a wait begins; wParam 0 when it has ended, with lParam a
// manual-reset event. A nonzero answer to the end holds the worker until
// the page sets the event.
constexpr UINT WM_RUNTIME_WAIT = WM_USER + 123;

constexpr size_t kStatusTextUnits = 200;
constexpr size_t kFailureTextUnits = 100;

// The worker's only argument, allocated on the process heap by the
// starter; the worker copies it and frees it first thing.
struct WorkerStartRecord {
  HWND PageWindow;       // owner of the notice box and the shell; gets WM_INSTALL_DONE
  HWND StatusControl;    // status texts, WM_SETTEXT
  HWND ProgressControl;  // positions, PBM_SETPOS
};

// The thread's start routine. Takes ownership of the record; returns 1.
DWORD WINAPI InstallWorker(void* startRecord);

// Allocates the record and starts InstallWorker on a new thread whose
// handle is closed at once: nothing waits for the worker. False when the
// record or the thread cannot be had (nothing started then).
bool StartInstallWorker(HWND page, HWND status, HWND progress);

// The box for a missing or damaged payload, before the first page or before
// the first write: one text for both.
void ShowDamagedPayload(HWND owner);
