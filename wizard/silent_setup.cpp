// A silent installation (/S): the choices of the command line, or the
// pages' defaults, checked as the pages check them; then the wizard's own
// worker on this thread, hosted by retries and the log.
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

// Nobody to ask: a failed write gets three more tries, a second apart (a
// brief hold ends), the last leaving a file still in use for the next
// restart, and is then left out as Ignore leaves it; programs running from
// the folder are looked for as often, then what they hold is replaced at
// the next restart.
constexpr int kSilentRetries = 3;
constexpr DWORD kSilentRetryPauseMs = 1000;

class SilentHost final : public InstallHost {
 public:
  bool Watched() const override { return false; }
  HWND Owner() const override { return nullptr; }
  void Status(const TextUnit*) override {}
  void Progress(int) override {}

  int WriteFailed(const TextUnit*, const TextUnit*, uint32_t, int failures) override {
    if (failures > kSilentRetries) return IDIGNORE;
    Sleep(kSilentRetryPauseMs);
    return failures == kSilentRetries ? IDCONTINUE : IDRETRY;
  }

  RunningVerdict ProgramsRunning(const TextUnit*, int looks) override {
    if (looks > kSilentRetries) {
      LogEvent(L"the programs did not end: the files they hold are replaced at the next restart");
      return kGoOnReplacingAtRestart;
    }
    Sleep(kSilentRetryPauseMs);
    return kLookAgain;
  }

  void RuntimeNotice() override {}
  // Nobody to ask whether to leave: the worker never waits for an answer.
  bool RuntimeWait(bool, HANDLE) override { return false; }
  void PayloadDamaged() override {}  // logged by the worker; nobody to show it to
};

SilentHost gHost;

const wchar_t* FolderRefusal(InstallFolderVerdict verdict) {
  switch (verdict) {
    case kFolderRoot:
      return L"a drive or share itself";
    case kFolderTooLong:
      return L"its paths would be too long";
    case kFolderNoSpace:
      return L"not enough free space";
    case kFolderSystem:
      return L"a system folder or a network location";
    case kFolderUsersMayChange:
      return L"standard users may change it";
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

InstallHost& SilentInstallHost() { return gHost; }

int RunSilentSetup() {
  if (!TakeFolder() || !TakeGroup()) return kExitNothingInstalled;
  // A payload found damaged before anything is written takes the folders
  // made for it along.
  size_t existing = 0;
  if (!PrepareInstallFolder(&existing)) {
    RemoveEmptyFolders(gInstallState.InstallDir, existing);
    return kExitNothingInstalled;
  }
  if (int nothing = RunInstallation(gHost)) {
    RemoveEmptyFolders(gInstallState.InstallDir, existing);
    return nothing;
  }
  return InstallExitCode(gInstallReport);
}
