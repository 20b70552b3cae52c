// Runs RegisterInstallation for the wizard's default choices, so that a
// script can read the result with tools of its own.
#include <windows.h>
#include <shlobj.h>

#include <wchar.h>

#include "integration.h"
#include "setup_profile.h"

int main() {
  ResetInstallState(&gInstallState, gSetupProfile);
  wcscpy(gInstallState.InstallDir, L"C:\\Program Files\\ONDIX_soft\\");
  SHGetSpecialFolderPathW(nullptr, gInstallState.ProgramsDir, CSIDL_PROGRAMS, FALSE);
  _snwprintf(gInstallState.StartMenuDir, kStartMenuDirUnits - 1, L"%ls\\%ls",
             gInstallState.ProgramsDir, gInstallState.GroupName);
  RegisterInstallation();
  return 0;
}
