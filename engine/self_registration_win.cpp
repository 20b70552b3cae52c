// Self-registration of written libraries, and how they are loaded for it.
#include "self_registration.h"

#include <windows.h>

#include "install_recorder.h"
#include "install_report.h"
#include "setup_log.h"

namespace {

// How a library to register is loaded: its dependencies from its own
// folder and the system folder alone, where the system offers that (it
// does where AddDllDirectory exists). Elsewhere its own folder comes first,
// but the search goes on to the current folder.
DWORD SelfRegistrationLoadFlags() {
  bool searchFlags = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "AddDllDirectory") != nullptr;
  return searchFlags ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32
                     : LOAD_WITH_ALTERED_SEARCH_PATH;
}

}  // namespace

// Its own folder first in the search for its dependencies, not the folder
// the setup program was started from.
bool SelfRegister(const TextUnit* path, const TextUnit* fileName) {
  TextUnit full[MAX_PATH];
  DWORD n = GetFullPathNameW(path, MAX_PATH, full, nullptr);
  HMODULE library = n > 0 && n < MAX_PATH
                        ? LoadLibraryExW(full, nullptr, SelfRegistrationLoadFlags())
                        : nullptr;
  if (library == nullptr) {
    DWORD error = GetLastError();
    LogEventNumber(L"registration failed: ", path, L": cannot be loaded, error ", error);
    RecordFailure(&gInstallReport, fileName, kFailLoad, error);
    return false;
  }
  typedef HRESULT(STDAPICALLTYPE * RegisterServer)();
  RegisterServer registerServer =
      reinterpret_cast<RegisterServer>(GetProcAddress(library, "DllRegisterServer"));
  HRESULT result = registerServer != nullptr ? registerServer() : E_FAIL;
  if (registerServer != nullptr) RecordRegisteredLibrary(full);
  FreeLibrary(library);
  LogEventNumber(registerServer != nullptr ? L"registration: " : L"registration failed: ", path,
                 registerServer != nullptr ? L": DllRegisterServer returned "
                                           : L": no DllRegisterServer, ",
                 static_cast<uint32_t>(result), true);
  if (result == S_OK) return true;
  RecordFailure(&gInstallReport, fileName,
                registerServer != nullptr ? kFailRegisterResult : kFailNoRegisterEntry,
                static_cast<uint32_t>(result));
  return false;
}
