// What the setup program does with its command line before either mode
// starts: the usage, one setup at a time, the log, the choices.
#include <windows.h>

#include "command_line.h"
#include "earlier_installation.h"
#include "install_report.h"
#include "object_owner.h"
#include "setup_log.h"
#include "setup_modes.h"
#include "setup_profile.h"

namespace {

// Short lines: the box wraps long ones where it likes.
const wchar_t kUsage[] =
    L"用法：安装程序 [/S] [/GROUP=名称] [/NODESKTOP]\n"
    L"　　[/LOG=文件] [/D=安装目录]\n\n"
    L"/S　静默安装，不显示任何窗口\n"
    L"/GROUP=名称　开始菜单中的快捷方式目录\n"
    L"/NODESKTOP　不创建桌面图标\n"
    L"/LOG=文件　把安装过程记录到文件（UTF-8）\n"
    L"/D=安装目录　安装目录，放在最后，\n"
    L"　　可含空格，不加引号\n"
    L"/?　显示本说明\n\n"
    L"退出代码：0 已安装，1 未安装，2 部分安装，\n"
    L"1602 已取消，1618 另一个安装程序正在运行，\n"
    L"1638 已安装较新的版本，1639 命令行无效，\n"
    L"3010 已安装，需要重新启动";
const wchar_t kBadCommandLine[] = L"命令行无效。\n\n";
constexpr size_t kUsageBoxUnits = sizeof kBadCommandLine / sizeof(wchar_t) +
                                  sizeof kUsage / sizeof(wchar_t);
constexpr size_t kMutexNameUnits = 16 + kProductNameUnits;
constexpr size_t kLogBoxUnits = 16 + kLogPathUnits;
constexpr size_t kVersionBoxUnits = 32 + 2 * kVersionUnits;

void Tell(const wchar_t* text) { MessageBoxW(nullptr, text, L"提示", MB_OK); }

void ShowUsage(bool bad) {
  wchar_t text[kUsageBoxUnits] = {};
  if (bad) TextAppend(text, kBadCommandLine);
  TextAppend(text, kUsage);
  Tell(text);
}

// Set when the setup's mutex was there already, made by a program that is
// no setup: said in the log once it is open.
bool gMutexSquatted;

// A name every session sees: a deployment tool's setup (as SYSTEM, in
// session 0) and a user's double click must not write the same files at
// once. A mutex made by another setup with rights this one lacks refuses
// it access: one runs all the same. Anyone may make a mutex of that name:
// it counts only when the system or a process of this one's rights made
// it, so no standard user can stop every setup.
bool AnotherSetupRuns() {
  wchar_t name[kMutexNameUnits] = L"Global\\";
  if (!TextAppend(name, gSetupProfile.ProductName) || !TextAppend(name, L".Setup")) return false;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name);  // held until the process ends
  DWORD error = GetLastError();
  if (mutex == nullptr) return error == ERROR_ACCESS_DENIED;
  if (error != ERROR_ALREADY_EXISTS) return false;
  if (ObjectMadeBySystemOrLikeThis(mutex)) return true;
  gMutexSquatted = true;
  return false;
}

// The switches' values, given to the pages as what they propose, or to the
// silent installation as its choices. A value that does not fit is refused
// as the pages refuse a text too long.
bool ApplyOptions(const SetupOptions& options, const EarlierInstallation& earlier) {
  InstallState& s = gInstallState;
  s.LinksForAllUsers = options.Silent ? 1 : 0;
  if (options.NoDesktop) s.CreateDesktopIcon = 0;
  // An upgrade keeps the links where the earlier installation put them,
  // unless /GROUP= says otherwise. (Its folder: DefaultInstallFolder.)
  if (earlier.HasGroup) TextCopy(s.GroupName, earlier.GroupName);
  const auto& folder = options.Folder;
  if (folder.Given && !(folder.Fits && TextCopy(s.InstallDir, folder.Text))) {
    LogEvent(L"folder refused: /D= is too long");
    return false;
  }
  if (options.Group.Given && !(options.Group.Fits && TextCopy(s.GroupName, options.Group.Text))) {
    LogEvent(L"group refused: /GROUP= is too long");
    return false;
  }
  return true;
}

// A newer version installed is not overwritten by an older one by
// accident: a deployment's detection rule reading DisplayVersion would
// otherwise see the two take turns. The same version installs again.
bool RefuseOlderVersion(const EarlierInstallation& earlier, bool silent) {
  if (!EarlierVersionIsNewer(earlier)) return false;
  LogEvent(L"version ", earlier.VersionText, L" is installed, newer than this setup's ",
           gSetupProfile.ProductVersion);
  LogEvent(L"nothing installed");
  if (!silent) {
    wchar_t text[kVersionBoxUnits] = {};
    TextAppend(text, L"已安装较新的版本 ");
    TextAppend(text, earlier.VersionText);
    TextAppend(text, L"，无法安装较旧的版本 ");
    TextAppend(text, gSetupProfile.ProductVersion);
    TextAppend(text, L"。");
    Tell(text);
  }
  return true;
}

}  // namespace

int TakeCommandLine(bool* silentMode) {
  const wchar_t* line = GetCommandLineW();
  SetupOptions options;
  const bool good = ParseCommandLine(SkipProgramName(line), &options);
  const bool silent = options.Silent;  // known also for a bad line
  *silentMode = silent;
  if (!good || options.Usage) {
    if (!silent) ShowUsage(!good);
    return good ? kExitInstalled : kExitBadCommandLine;
  }
  // Nothing of a second setup is written, its log included.
  if (AnotherSetupRuns()) {
    if (!silent) Tell(L"安装程序已经在运行。");
    return kExitAnotherSetup;
  }
  if (options.Log.Given && !(options.Log.Fits && OpenSetupLog(options.Log.Text))) {
    if (!silent) {
      wchar_t text[kLogBoxUnits] = {};
      TextFormatName(text, L"无法创建日志文件：", options.Log.Text, L"");
      Tell(text);
    }
    return kExitNothingInstalled;
  }
  LogEvent(L"command line: ", line);
  if (gMutexSquatted) LogEvent(L"the setup's mutex was made by a program that is no setup: ignored");
  EarlierInstallation earlier;
  ReadEarlierInstallation(&earlier);
  if (RefuseOlderVersion(earlier, silent)) return kExitNewerInstalled;
  if (!ApplyOptions(options, earlier)) {
    if (!silent) Tell(L"命令行中的安装目录或快捷方式目录太长!");
    return kExitNothingInstalled;
  }
  return -1;
}
