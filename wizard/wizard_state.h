// The wizard's windows and what decides whether the frame may be closed.
// User-interface thread only.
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
  HMODULE RichEdit;          // loaded before the licence page first exists
  bool InstallRunning;       // the frame refuses to close while it is set
  bool RuntimeWaiting;       // ...except while the worker waits for the runtime installer
  bool LeaveAsked;           // the question to leave that wait is on screen
  HANDLE WorkerResumeEvent;  // set to let the worker go on once the question is answered No
  bool Ending;               // an end was asked for (EndSetup): the loop stops
  int ExitCode;              // ...with this code
};

extern WizardState gWizard;
