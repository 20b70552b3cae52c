// The wizard's navigation state and what every page shares. User-interface
// thread only.
#pragma once

#include <windows.h>

struct WizardState {
  HWND Frame;
  HWND WelcomePage;
  HWND LicencePage;
  HWND FolderPage;
  HWND ShortcutPage;
  HWND ProgressPage;
  HWND FinishPage;
  HMODULE RichEdit;    // loaded before the licence page first exists
  bool InstallRunning;  // the frame refuses to close while it is set
  bool RuntimeWaiting;  // ...except while the worker waits for the runtime installer
  bool LeaveAsked;      // the question to leave that wait is on screen
  HANDLE HeldWorker;    // set to let the worker go on once the question is answered No
};

extern WizardState gWizard;

// Runs the whole setup: the command line, then the wizard (class, frame,
// message loop) or a silent installation. Returns the exit code.
int RunSetup(HINSTANCE instance);

// Before either mode (command_start.cpp): the switches, one setup at a
// time, the log; the switches' choices put into gInstallState. -1 to go
// on, else the exit code to end with at once.
int TakeCommandLine();
// A silent installation (silent_setup.cpp); returns the exit code.
int RunSilentSetup(HINSTANCE instance);

// The frame window (frame.cpp).
bool RegisterFrameClass(HINSTANCE instance);
HWND CreateFrameWindow(HINSTANCE instance);
// Refuses or allows closing the frame (close box, system menu, Alt+F4).
void SetInstallRunning(bool running);
// Offers or withdraws the close box alone, InstallRunning unchanged.
void EnableFrameClose(bool enabled);
// The frame was closed while the worker waits for the runtime installer:
// asks, and on Yes ends the process with exit code 2 (progress_page.cpp).
void AskToLeaveRuntimeWait(HWND owner);

// Page procedures, one per page file.
INT_PTR CALLBACK WelcomePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK LicencePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FolderPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ShortcutPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ProgressPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FinishPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// Navigation shared by the pages (navigation.cpp).
// Common initialisation: the page's own icon.
void InitPage(HWND page);
// The page on screen, or null.
HWND ShownPage();
// Gives the keyboard focus to what a page offers first: the edit box with
// its text selected where it has one, else its default button (made the
// dialog manager's default again), else the page itself.
void FocusPage(HWND page);
// On the frame's activation: `saved` again where it is still a usable
// control of the page on screen, else FocusPage.
void RestorePageFocus(HWND saved);
// Hides `current` (null: none), shows `target` maximized and focuses it.
void ShowPage(HWND current, HWND target);
// Creates `*target` from `templateId` unless it exists, then ShowPage.
void GoForward(HWND current, HWND* target, int templateId, DLGPROC procedure);
// Back: the fixed predecessor, shown again with the contents it had.
void GoBack(HWND current, HWND predecessor);
// Only the page on screen takes commands: a key or click that reaches a
// page after it was left acts on nothing.
inline bool TakesCommands(HWND page) { return IsWindowVisible(page) != FALSE; }
// Runs a forward handler (Next, Install) once per visit: never inside
// itself (a message box in it lets posted clicks through). With the pages'
// TakesCommands, nothing of a page runs once it has been left.
void RunForward(HWND page, void (*handler)(HWND page));
// Cancel, and closing the frame before the installation: asks, and on Yes
// ends the process with kExitCancelled.
void ConfirmExit(HWND page);
// Ends the process with `code`, the last line of the log.
[[noreturn]] void ExitSetup(int code);
// Reads an edit box whole into `dest` of `capacity` units; false (and an
// empty `dest`) when the text does not fit: a typed text is never cut.
bool ReadEditText(HWND edit, wchar_t* dest, size_t capacity);
