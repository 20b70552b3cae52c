// The runtime installer's start, the wait for it and for what it hands
// over to, and its outcome.
#include "runtime_installer.h"

#include <shellapi.h>

#include "install_report.h"
#include "process_lookup.h"
#include "setup_log.h"
#include "setup_profile.h"

namespace {

uint64_t Now() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return static_cast<uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
}

// The installer's own exit code tells how it went.
void RecordRuntimeOutcome(HANDLE process) {
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) return;
  LogEventNumber(L"runtime installer exit code ", nullptr, nullptr, code);
  switch (InterpretRuntimeExitCode(code)) {
    case kRuntimeSucceeded:
      break;
    case kRuntimeNeedsRestart:
      gInstallReport.RestartNeeded = true;
      break;
    case kRuntimeFailed:
      RecordFailure(&gInstallReport, gSetupProfile.RuntimeInstallerFile, kFailRuntimeExit, code);
      break;
  }
}

}  // namespace

// Started by its full path in the private folder, which is also its
// current folder: nothing of the folder the setup was started from is on
// its library search.
void StartRuntimeInstaller(const TextUnit* path, const TextUnit* folder, HWND owner, bool quiet,
                           RuntimeInstaller* runtime) {
  SHELLEXECUTEINFOW run = {};
  run.cbSize = sizeof run;
  run.fMask = SEE_MASK_NOCLOSEPROCESS;
  run.hwnd = owner;
  run.lpVerb = L"open";
  run.lpFile = path;
  // Unwatched, the runtime installer is asked to be silent too.
  if (quiet) run.lpParameters = gSetupProfile.RuntimeQuietArguments;
  run.lpDirectory = folder;
  run.nShow = SW_SHOWNORMAL;
  runtime->startTime = Now();
  LogEvent(L"runtime installer: \"", path, L"\" ", run.lpParameters);
  if (!ShellExecuteExW(&run)) {
    DWORD error = GetLastError();
    LogEventNumber(L"runtime installer could not be started: error ", nullptr, nullptr, error);
    RecordFailure(&gInstallReport, gSetupProfile.RuntimeInstallerFile, kFailRuntimeStart, error);
    return;
  }
  runtime->started = true;
  runtime->process = run.hProcess;
}

// Nothing is looked up before the worker has started the runtime installer.
// Then it waits on the installer's own process, and after that on any
// process of that name started since (the installer may hand over to a
// second one). A short sleep only where one cannot be opened, so the wait
// never spins. The host hears when a wait begins and ends (the frame may
// be closed meanwhile); when it answers the end with "held", the worker
// writes nothing until the host signals the event.
void WaitForRuntimeInstaller(RuntimeInstaller* runtime, InstallHost& host) {
  if (!runtime->started) return;
  bool told = false;
  auto tell = [&]() {
    if (!told) host.RuntimeWait(true, nullptr);
    told = true;
  };
  if (runtime->process != nullptr) {
    tell();
    WaitForSingleObject(runtime->process, INFINITE);
    RecordRuntimeOutcome(runtime->process);
    CloseHandle(runtime->process);
    runtime->process = nullptr;
  }
  for (int32_t id; (id = FindProcessByNameSince(gSetupProfile.RuntimeInstallerFile,
                                                runtime->startTime)) != -1;) {
    tell();
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (process != nullptr) {
      WaitForSingleObject(process, INFINITE);
      CloseHandle(process);
    } else {
      Sleep(50);
    }
  }
  // It and what it handed over to have ended: later entries look for
  // nothing, unless another runtime installer is started.
  runtime->started = false;
  if (!told) return;
  HANDLE resume = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (host.RuntimeWait(false, resume) && resume != nullptr) WaitForSingleObject(resume, INFINITE);
  if (resume != nullptr) CloseHandle(resume);
}
