// Shell links through COM, and the registry entries under HKEY_LOCAL_MACHINE.
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "earlier_installation.h"
#include "file_system.h"
#include "install_choices.h"
#include "install_record.h"
#include "install_recorder.h"
#include "install_report.h"
#include "integration.h"
#include "payload_resource.h"
#include "setup_log.h"
#include "setup_profile.h"

namespace {

// The three interface ids, here rather than from libuuid, whose one object
// file would bring some 36 KB of other ids into the program.
const CLSID kShellLinkClass = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID kShellLinkW = {0x000214F9, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID kPersistFile = {0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// A key open under HKEY_LOCAL_MACHINE, with its path: what a value that
// cannot be set is named by as a failed item, and what the record keeps.
struct MachineKey {
  HKEY Key;  // null when it could not be opened
  const wchar_t* Path;
};

// Sets a string value with its terminating NUL in the stored data.
void SetString(const MachineKey& key, const wchar_t* name, const wchar_t* data) {
  DWORD bytes = static_cast<DWORD>((TextLength(data, static_cast<size_t>(-1)) + 1) * sizeof(wchar_t));
  LONG error = RegSetValueExW(key.Key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), bytes);
  if (error != ERROR_SUCCESS)
    RecordFailure(&gInstallReport, key.Path, kFailRegistry, static_cast<uint32_t>(error));
  else
    RecordMachineValue(key.Path, name);
}

// Creates or opens `path` under HKEY_LOCAL_MACHINE; a null Key, and a
// failed item, when it cannot.
MachineKey OpenMachineKey(const wchar_t* path) {
  MachineKey key = {nullptr, path};
  RecordMachineKeyToOpen(path);
  LONG error = RegCreateKeyW(HKEY_LOCAL_MACHINE, path, &key.Key);
  LogEventNumber(L"registry key HKLM\\", path, L": result ", static_cast<uint32_t>(error));
  if (error == ERROR_SUCCESS) return key;
  key.Key = nullptr;
  RecordFailure(&gInstallReport, path, kFailRegistry, static_cast<uint32_t>(error));
  return key;
}

// The parts joined into `dest`, whole or not at all: false, and `dest`
// empty, when they do not fit.
bool JoinWhole(TextUnit* dest, size_t capacity, const TextUnit* a, const TextUnit* b,
               const TextUnit* c = L"", const TextUnit* d = L"", const TextUnit* e = L"") {
  dest[0] = 0;
  bool fits = TextAppend(dest, capacity, a) && TextAppend(dest, capacity, b) &&
              TextAppend(dest, capacity, c) && TextAppend(dest, capacity, d) &&
              TextAppend(dest, capacity, e);
  if (!fits) dest[0] = 0;
  return fits;
}

// The Start-menu links' names under `group`: the program's, or the
// uninstaller's.
bool GroupLinkName(TextUnit (&linkName)[kLinkNameUnits], const TextUnit* group, bool uninstaller) {
  return JoinWhole(linkName, kLinkNameUnits, group, uninstaller ? L"\\御载" : L"\\",
                   gSetupProfile.ProductName);
}

bool ComposeLinkPath(TextUnit (&linkPath)[kLinkPathUnits], const TextUnit* folder,
                     const TextUnit* linkName) {
  return JoinWhole(linkPath, kLinkPathUnits, folder, L"\\", linkName, L".lnk");
}

// Whether `command` (an open command) starts `program`: its first
// argument, quoted or not, is that path, compared as the file system
// compares names.
bool CommandStarts(const TextUnit* command, const TextUnit* program) {
  TextUnit first[kOpenCommandUnits] = {};
  const TextUnit* p = command;
  while (*p == L' ') ++p;
  const TextUnit end = *p == L'"' ? L'"' : L' ';
  if (*p == L'"') ++p;
  size_t n = 0;
  for (; p[n] != 0 && p[n] != end; ++n)
    if (n + 1 >= kOpenCommandUnits) return false;
  for (size_t i = 0; i < n; ++i) first[i] = p[i];
  TextUnit expected[kOpenCommandUnits];
  if (!TextCopy(expected, program)) return false;
  NormalizeRecordPath(first, kOpenCommandUnits);
  NormalizeRecordPath(expected, kOpenCommandUnits);
  return CompareStringOrdinal(first, -1, expected, -1, TRUE) == CSTR_EQUAL;
}

// The scheme's key is the product's to write: there is none yet, it has
// no open command, or that command starts the product's main program, here
// or where the earlier installation put it. Another program's handler is
// left alone: taking it over would also have the uninstaller delete it.
bool SchemeIsOurs(const TextUnit* classKey, const TextUnit* mainProgram) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, classKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
  TextUnit command[kOpenCommandUnits] = {};
  DWORD type = 0, bytes = sizeof command - sizeof(TextUnit);
  LSTATUS status = RegGetValueW(key, L"Shell\\open\\command", nullptr,
                                RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, command,
                                &bytes);
  RegCloseKey(key);
  // No command names another program; one that cannot be read may.
  if (status == ERROR_FILE_NOT_FOUND) return true;
  if (status != ERROR_SUCCESS) return false;
  EarlierInstallation earlier;
  ReadEarlierInstallation(&earlier);
  TextUnit earlierProgram[kProgramPathUnits];
  return (mainProgram[0] != 0 && CommandStarts(command, mainProgram)) ||
         (earlier.HasFolder && TextCopy(earlierProgram, earlier.InstallDir) &&
          TextAppend(earlierProgram, gSetupProfile.MainProgramFile) &&
          CommandStarts(command, earlierProgram));
}

void RegisterUrlScheme(const TextUnit* mainProgram, bool haveMainProgram) {
  const SetupProfile& p = gSetupProfile;
  if (p.UrlScheme[0] == 0) return;  // the product registers none
  TextUnit classKey[kUninstallKeyUnits], iconKey[kUninstallKeyUnits],
      commandKey[kUninstallKeyUnits];
  TextUnit openCommand[kOpenCommandUnits];
  bool haveCommand = haveMainProgram &&
                     JoinWhole(openCommand, kOpenCommandUnits, L"\"", mainProgram, L"\" \"%l\"");

  if (!JoinWhole(classKey, kUninstallKeyUnits, L"Software\\Classes\\", p.UrlScheme)) return;
  if (!SchemeIsOurs(classKey, mainProgram)) {
    LogEvent(L"URL scheme ", p.UrlScheme, L": belongs to another program, left alone");
    RecordFailure(&gInstallReport, p.UrlScheme, kFailSchemeTaken, 0);
    return;
  }
  {
    if (MachineKey key = OpenMachineKey(classKey); key.Key != nullptr) {
      SetString(key, nullptr, p.UrlScheme);
      if (haveCommand) SetString(key, L"URL Protocol", openCommand);
      RegCloseKey(key.Key);
    }
  }
  if (JoinWhole(iconKey, kUninstallKeyUnits, L"Software\\Classes\\", p.UrlScheme,
                L"\\DefaultIcon")) {
    if (MachineKey key = OpenMachineKey(iconKey); key.Key != nullptr) {
      SetString(key, nullptr, L"%SystemRoot%\\system32\\url.dll,0");
      RegCloseKey(key.Key);
    }
  }
  if (haveCommand && JoinWhole(commandKey, kUninstallKeyUnits, L"Software\\Classes\\", p.UrlScheme,
                               L"\\Shell\\open\\command")) {
    if (MachineKey key = OpenMachineKey(commandKey); key.Key != nullptr) {
      SetString(key, nullptr, openCommand);
      RegCloseKey(key.Key);
    }
  }
}

// A REG_DWORD value; one that cannot be set is a failed item, as a string.
void SetNumber(const MachineKey& key, const wchar_t* name, DWORD value) {
  LONG error = RegSetValueExW(key.Key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                              sizeof value);
  if (error != ERROR_SUCCESS)
    RecordFailure(&gInstallReport, key.Path, kFailRegistry, static_cast<uint32_t>(error));
}

// What the payload writes, in KB as the list of installed programs shows
// sizes, rounded up (a shift: no 64-bit division in the program).
DWORD PayloadKilobytes() {
  const PayloadSummary* summary = CheckedPayloadSummary();
  if (summary == nullptr) return 0;
  const PayloadNeeds& n = summary->Needs;
  uint64_t kilobytes = (n.InstallDirBytes + n.SystemDirBytes + n.CurrentDirBytes + 1023) >> 10;
  return kilobytes > UINT32_MAX ? UINT32_MAX : static_cast<DWORD>(kilobytes);
}

// The entry in the list of installed programs: what it shows (name, icon,
// maker, version, size, web address), how it is removed, where the product
// is and which Start-menu group holds its links (read again by the next
// installation: UninstallEntryKey).
void WriteUninstallEntry(const TextUnit* uninstaller, const TextUnit* mainProgram, bool haveMain) {
  const SetupProfile& p = gSetupProfile;
  TextUnit keyPath[kUninstallKeyUnits];
  if (!UninstallEntryKey(keyPath)) return;
  const MachineKey key = OpenMachineKey(keyPath);
  if (key.Key == nullptr) return;
  SetString(key, L"DisplayName", p.ProductName);
  // A command line: unquoted, "C:\Program Files\..." would let
  // C:\Program.exe run in its place.
  TextUnit quoted[kQuotedPathUnits];
  if (JoinWhole(quoted, kQuotedPathUnits, L"\"", uninstaller, L"\""))
    SetString(key, L"UninstallString", quoted);
  // What deployment tools and package managers run to remove it unseen.
  TextUnit quiet[kQuietCommandUnits];
  if (JoinWhole(quiet, kQuietCommandUnits, L"\"", uninstaller, L"\" /S"))
    SetString(key, L"QuietUninstallString", quiet);
  // A path and an icon index after the first comma, unquoted: the list
  // splits the text there and takes the rest as the file's name.
  TextUnit icon[kQuotedPathUnits];
  if (haveMain && JoinWhole(icon, kQuotedPathUnits, mainProgram, L",0"))
    SetString(key, L"DisplayIcon", icon);
  SetString(key, L"DisplayVersion", p.ProductVersion);
  SetString(key, L"Publisher", p.Publisher);
  SetString(key, L"InstallLocation", gInstallState.InstallDir);
  if (p.WebAddress[0] != 0) SetString(key, L"URLInfoAbout", p.WebAddress);
  SetNumber(key, L"EstimatedSize", PayloadKilobytes());
  // The product has no modify or repair mode: the list offers Remove alone.
  SetNumber(key, L"NoModify", 1);
  SetNumber(key, L"NoRepair", 1);
  SetString(key, kStartMenuGroupValue, gInstallState.GroupName);
  RegCloseKey(key.Key);
}

}  // namespace

bool UninstallEntryKey(TextUnit (&keyPath)[kUninstallKeyUnits]) {
  return JoinWhole(keyPath, kUninstallKeyUnits,
                   L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\",
                   gSetupProfile.ProductName);
}

int CreateShortcut(const TextUnit* target, const TextUnit* linkName, int csidl) {
  // Without its folder a link would land relative to the current folder.
  TextUnit folder[MAX_PATH] = {};
  TextUnit linkPath[kLinkPathUnits];
  if (!SHGetSpecialFolderPathW(nullptr, folder, csidl, FALSE) || folder[0] == 0 ||
      !ComposeLinkPath(linkPath, folder, linkName))
    return 0;

  // Balance only an initialisation that took place (not one refused for
  // another apartment model).
  bool comStarted = SUCCEEDED(CoInitialize(nullptr));
  int result = 0;
  IShellLinkW* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER, kShellLinkW,
                                 reinterpret_cast<void**>(&link)))) {
    link->SetPath(target);
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(kPersistFile, reinterpret_cast<void**>(&file)))) {
      // Replaces an existing link of that name; a folder that is missing or
      // refuses the write is a link not written.
      HRESULT saved = file->Save(linkPath, TRUE);
      LogEventNumber(L"link ", linkPath, L": result ", static_cast<uint32_t>(saved), true);
      if (SUCCEEDED(saved)) result = 1;
      RecordLink(linkPath);
      file->Release();
    }
    link->Release();
  }
  if (comStarted) CoUninitialize();
  return result;
}

namespace {

// A link that is not written is a failed item, named as the user would
// look for it.
void WriteLink(const TextUnit* target, const TextUnit* linkName, bool nameFits, int csidl) {
  if (nameFits && CreateShortcut(target, linkName, csidl) == 1) return;
  TextUnit shown[kLinkNameUnits];
  TextFormatName(shown, kLinkNameUnits, L"", nameFits ? linkName : gSetupProfile.ProductName,
                 L".lnk");
  RecordFailure(&gInstallReport, shown, kFailLink, 0);
}

}  // namespace

bool MainProgramPath(TextUnit (&path)[kProgramPathUnits]) {
  return JoinWhole(path, kProgramPathUnits, gInstallState.InstallDir,
                   gSetupProfile.MainProgramFile);
}

void RegisterInstallation() {
  const SetupProfile& p = gSetupProfile;
  const InstallState& s = gInstallState;

  // The main program path takes InstallDir as a prefix; the uninstaller's
  // puts its own separator in.
  TextUnit mainProgram[kProgramPathUnits], uninstaller[kProgramPathUnits];
  // Links, the open command and the uninstall entry are written only for a
  // program that is there: none may point at a file that failed to install.
  bool haveMain = MainProgramPath(mainProgram) && FileExists(mainProgram);
  bool haveUninstaller =
      JoinWhole(uninstaller, kProgramPathUnits, s.InstallDir, L"\\", p.UninstallerFile) &&
      FileExists(uninstaller);

  if (s.CreateDesktopIcon != 0 && haveMain)
    WriteLink(mainProgram, p.ProductName, true, DesktopFolderId(s));

  // The group folder is made for its links: what of it this made goes
  // again when no link could be written into it. StartMenuDir is composed
  // on the Programs folder; where that was unknown it would name a folder
  // at the root of the current drive ("\" + GroupName): none is made, and
  // the links fail.
  const bool groupFolder = s.ProgramsDir[0] != 0;
  const size_t existing = ExistingFolderUnits(s.StartMenuDir);
  if (groupFolder) EnsureFolderPathRecorded(s.StartMenuDir);
  TextUnit linkName[kLinkNameUnits];
  if (haveMain)
    WriteLink(mainProgram, linkName, GroupLinkName(linkName, s.GroupName, false),
              ProgramsFolderId(s));
  if (haveUninstaller)
    WriteLink(uninstaller, linkName, GroupLinkName(linkName, s.GroupName, true),
              ProgramsFolderId(s));
  if (groupFolder) RemoveEmptyFolders(s.StartMenuDir, existing);

  RegisterUrlScheme(mainProgram, haveMain);

  if (haveUninstaller) WriteUninstallEntry(uninstaller, mainProgram, haveMain);
}

bool ShortcutLinksFit(const TextUnit* programsDir, const TextUnit* group, bool desktopLink,
                      int desktopFolder) {
  TextUnit program[kLinkNameUnits], uninstaller[kLinkNameUnits], path[kLinkPathUnits];
  if (!GroupLinkName(program, group, false) || !ComposeLinkPath(path, programsDir, program) ||
      !GroupLinkName(uninstaller, group, true) || !ComposeLinkPath(path, programsDir, uninstaller))
    return false;
  TextUnit desktop[MAX_PATH] = {};
  return !desktopLink || !SHGetSpecialFolderPathW(nullptr, desktop, desktopFolder, FALSE) ||
         desktop[0] == 0 || ComposeLinkPath(path, desktop, gSetupProfile.ProductName);
}

int ProgramsFolderId(const InstallState& state) {
  return state.LinksForAllUsers != 0 ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS;
}

int DesktopFolderId(const InstallState& state) {
  return state.LinksForAllUsers != 0 ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY;
}

bool AcceptGroup(const TextUnit* group, const TextUnit* programsDir, bool desktopLink,
                 int desktopFolder, TextUnit (&startMenu)[kStartMenuDirUnits]) {
  startMenu[0] = 0;
  bool taken = IsValidGroupName(group) && TextCopy(startMenu, programsDir) &&
               TextAppend(startMenu, L"\\") && TextAppend(startMenu, group) &&
               ShortcutLinksFit(programsDir, group, desktopLink, desktopFolder);
  if (!taken) startMenu[0] = 0;
  return taken;
}
