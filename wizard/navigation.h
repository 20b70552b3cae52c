// Navigation shared by the pages: creating, showing and leaving them, the
// keyboard focus, leaving the setup, reading a typed text.
#pragma once

#include <stddef.h>
#include <windows.h>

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
inline bool IsShownPage(HWND page) { return IsWindowVisible(page) != FALSE; }
// Runs a forward handler (Next, Install) once per visit: never inside
// itself (a message box in it lets posted clicks through). With the pages'
// IsShownPage, nothing of a page runs once it has been left.
void RunForward(HWND page, void (*handler)(HWND page));
// Cancel, and closing the frame before the installation: asks, and on Yes
// ends the setup with kExitCancelled.
void ConfirmExit(HWND page);
// Every end of the wizard: its message loop stops once the message being
// handled returns, and RunSetup returns `code` (the first end asked for
// holds) and logs it as the last line.
void EndSetup(int code);
// Reads an edit box whole into `dest` of `capacity` units; false (and an
// empty `dest`) when the text does not fit: a typed text is never cut.
bool ReadEditText(HWND edit, wchar_t* dest, size_t capacity);
