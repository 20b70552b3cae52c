// A silent installation (/S): the choices of the command line, or the
// pages' defaults, checked as the pages check them; then the wizard's own
// worker, reporting to a window nobody sees.
#include <windows.h>
#include <shlobj.h>

#include "file_system.h"
#include "install_folder.h"
#include "install_report.h"
#include "install_worker.h"
#include "integration.h"
#include "setup_log.h"
#include "setup_modes.h"
#include "setup_profile.h"

namespace {

const wchar_t kReportClass[] = L"TaviroSilentReport";

// How much of InstallDir existed before: a payload found damaged before
// anything is written takes the folders made for it along.
size_t gExistingInstallDirUnits;

LRESULT CALLBACK ReportProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INSTALL_DONE:
      PostQuitMessage(InstallExitCode(gInstallReport));
      return 0;
    case WM_INSTALL_ABORTED:
      RemoveEmptyFolders(gInstallState.InstallDir, gExistingInstallDirUnits);
      PostQuitMessage(static_cast<int>(wParam));
      return 0;
    case WM_RUNTIME_WAIT:
      return 0;  // nobody to ask whether to leave: the worker never waits for an answer
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

const wchar_t* FolderRefusal(InstallFolderVerdict verdict) {
  switch (verdict) {
    case kFolderRoot:
      return L"a drive or share itself";
    case kFolderTooLong:
      return L"its paths would be too long";
    case kFolderNoSpace:
      return L"not enough free space";
    default:
      return L"not a folder that can be made";
  }
}

// The folder page's check of a typed folder, on /D= or the default.
bool TakeFolder() {
  wchar_t typed[kInstallDirUnits], folder[kInstallDirUnits];
  if (gInstallState.InstallDir[0] != 0)
    TextCopy(typed, gInstallState.InstallDir);
  else
    DefaultInstallFolder(typed);
  FolderSpace space;
  InstallFolderVerdict verdict = AcceptInstallFolder(typed, folder, &space);
  if (verdict != kFolderUsable) {
    LogEvent(L"folder refused: ", typed, L": ", FolderRefusal(verdict));
    return false;
  }
  TextCopy(gInstallState.InstallDir, folder);
  LogEvent(L"folder: ", folder);
  return true;
}

// The shortcut page's check of a typed group, under the all-users Start
// menu; no group at all where that folder is unknown.
bool TakeGroup() {
  InstallState& s = gInstallState;
  if (!SHGetSpecialFolderPathW(nullptr, s.ProgramsDir, ProgramsFolderId(s), FALSE))
    s.ProgramsDir[0] = 0;
  wchar_t startMenu[kStartMenuDirUnits];
  if (s.ProgramsDir[0] == 0 ||
      !AcceptGroup(s.GroupName, s.ProgramsDir, s.CreateDesktopIcon != 0, DesktopFolderId(s),
                   startMenu)) {
    LogEvent(L"group refused: ", s.GroupName);
    return false;
  }
  TextCopy(s.StartMenuDir, startMenu);
  LogEvent(L"group: ", s.GroupName, L" in ", startMenu);
  LogEvent(s.CreateDesktopIcon != 0 ? L"desktop link: yes" : L"desktop link: no");
  return true;
}

}  // namespace

int RunSilentSetup(HINSTANCE instance) {
  if (!TakeFolder() || !TakeGroup()) return kExitNothingInstalled;

  gExistingInstallDirUnits = PrepareInstallFolder();

  WNDCLASSW c = {};
  c.lpfnWndProc = ReportProc;
  c.hInstance = instance;
  c.lpszClassName = kReportClass;
  // A message-only window: never on screen, not even to the shell.
  HWND report = RegisterClassW(&c) != 0
                    ? CreateWindowExW(0, kReportClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      instance, nullptr)
                    : nullptr;
  if (report == nullptr || !StartInstallWorker(report, report, report)) {
    LogEvent(L"the installation could not be started");
    RemoveEmptyFolders(gInstallState.InstallDir, gExistingInstallDirUnits);
    return kExitNothingInstalled;
  }
  MSG message;
  message.wParam = kExitNothingInstalled;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return static_cast<int>(message.wParam);
}
