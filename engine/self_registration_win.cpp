// Self-registration of written libraries, and how they are loaded for it.
#include "self_registration.h"

#include <windows.h>

#include "install_recorder.h"
#include "install_report.h"
#include "setup_log.h"
#include "system_library.h"

// Its own folder first in the search for its dependencies, not the folder
// the setup program was started from.
bool SelfRegister(const TextUnit* path, const TextUnit* fileName) {
  // A full path is needed because LoadLibraryExW can search a library's own folder for
  // dependencies only when it is given an absolute one.
  TextUnit full[MAX_PATH];
  DWORD n = GetFullPathNameW(path, MAX_PATH, full, nullptr);
  HMODULE library = n > 0 && n < MAX_PATH
                        ? LoadLibraryExW(full, nullptr, OwnFolderLoadFlags())
                        : nullptr;
  if (library == nullptr) {
    // Fetched before the logging and recording calls, which could overwrite the thread's last
    // error.
    DWORD error = GetLastError();
    LogEventNumber(L"registration failed: ", path, L": cannot be loaded, error ", error);
    RecordFailure(&gInstallReport, fileName, kFailLoad, error);
    return false;
  }
  typedef HRESULT(STDAPICALLTYPE * RegisterServer)();
  RegisterServer registerServer =
      reinterpret_cast<RegisterServer>(GetProcAddress(library, "DllRegisterServer"));
  // A library without the entry point keeps E_FAIL as its result, so it takes the same failure
  // path below with its own reason.
  HRESULT result = registerServer != nullptr ? registerServer() : E_FAIL;
  // Recorded whatever the call returned, not only on S_OK; a library whose entry point was never
  // called is not recorded.
  if (registerServer != nullptr) RecordRegisteredLibrary(full);
  FreeLibrary(library);
  LogEventNumber(registerServer != nullptr ? L"registration: " : L"registration failed: ", path,
                 registerServer != nullptr ? L": DllRegisterServer returned "
                                           : L": no DllRegisterServer, ",
                 static_cast<uint32_t>(result), true);
  // Only S_OK counts: another success code, such as S_FALSE, is reported as a failed item too.
  if (result == S_OK) return true;
  RecordFailure(&gInstallReport, fileName,
                registerServer != nullptr ? kFailRegisterResult : kFailNoRegisterEntry,
                static_cast<uint32_t>(result));
  return false;
}
