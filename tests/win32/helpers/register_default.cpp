// Runs RegisterInstallation for the wizard's default choices, so that a
// script can read the result with tools of its own. The two programs the
// links and the registry name are put in place first, and removed after.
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
  const wchar_t* programs[] = {L"C:\\Program Files\\ONDIX_soft\\Quelmar.exe",
                               L"C:\\Program Files\\ONDIX_soft\\UnInstall.exe"};
  CreateDirectoryW(L"C:\\Program Files\\ONDIX_soft", nullptr);
  for (const wchar_t* program : programs)
    CloseHandle(CreateFileW(program, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  // Another test's installation leaves the scheme naming its own folder.
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Ondix");
  RegisterInstallation();
  for (const wchar_t* program : programs) DeleteFileW(program);
  return 0;
}
