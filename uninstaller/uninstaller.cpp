// The product's uninstaller, built for the product the manifest names:
// removes what the installation record in its own folder lists.
//
// Started from the installation folder, it checks the record and asks,
// then copies itself to a folder of its own under the temporary folder and
// runs the copy, which does the removal: a running program's file cannot
// be deleted, and the copy must delete the original. The original waits for
// the copy's result and ends with it, so whoever started the uninstaller
// sees its exit code; then the copy removes the original and the folders,
// and leaves itself to the next restart.
//
//   UnInstall.exe [/S] [/LOG=FILE] [/?]   read as the setup program reads
//   its switches; /S: no question, no box
//   exit codes: 0 removed (or nothing to remove), 2 removed in part,
//   1602 the user said No or cancelled, 1 nothing removed (damaged record,
//   the program runs and /S gives no one to ask, the copy could not start,
//   the log cannot be created), 1639 a bad command line
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include "command_line.h"
#include "file_system.h"
#include "install_record.h"
#include "owned_places.h"
#include "private_folder.h"
#include "record_digest.h"
#include "record_removal.h"
#include "running_programs.h"
#include "setup_log.h"
#include "system_library.h"
#include "taviro_product.h"  // written by taviro-pack from the manifest's [product]

namespace {

constexpr int kExitRemoved = 0;
constexpr int kExitNothingRemoved = 1;
constexpr int kExitRemovedInPart = 2;
constexpr int kExitUserStopped = 1602;
constexpr int kExitBadCommandLine = 1639;

constexpr size_t kPathUnits = MAX_PATH;
constexpr size_t kMessageUnits = 2048;
const TextUnit kCopySwitch[] = L"/TAVIRO-COPY";
const TextUnit kCaption[] = L"提示";
// Short lines: the box wraps long ones where it likes.
const TextUnit kUsage[] =
    L"用法：卸载程序 [/S] [/LOG=文件]\n\n"
    L"/S　静默卸载，不显示任何窗口\n"
    L"/LOG=文件　把卸载过程记录到文件（UTF-8）\n"
    L"/?　显示本说明\n\n"
    L"退出代码：0 已移除，1 未移除，2 部分移除，\n"
    L"1602 已取消，1639 命令行无效";
const TextUnit kBadCommandLine[] = L"命令行无效。\n\n";

// The product this uninstaller is built for, as its manifest names it.
const TextUnit kProductName[] = TAVIRO_PRODUCT_NAME;
// Its URL scheme, whose key is the product's own (empty: none).
const TextUnit kUrlScheme[] = TAVIRO_URL_SCHEME;
const TextUnit kUninstallKeys[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr size_t kKeyUnits = 300;

// Where the product is, as its uninstall entry says: read once the record
// has been found sound.
OwnedPlaces gPlaces;

char gRecord[kRecordTextBytes];

struct Run {
  bool silent;
  TextUnit log[kPathUnits];          // the log's full path; empty: none
  TextUnit uninstaller[kPathUnits];  // the file the user started
  TextUnit folder[kPathUnits];       // its folder: the installation folder
  TextUnit record[kPathUnits];
  size_t recordSize;
};

template <size_t N>
bool Compose(TextUnit (&dest)[N], const TextUnit* a, const TextUnit* b, const TextUnit* c = L"") {
  dest[0] = 0;
  return TextAppend(dest, a) && TextAppend(dest, b) && TextAppend(dest, c);
}

// The folder part of `path`, without its last separator.
bool FolderOf(const TextUnit* path, TextUnit (&folder)[kPathUnits]) {
  if (!TextCopy(folder, path)) return false;
  size_t n = TextLength(folder, kPathUnits);
  while (n > 0 && folder[n - 1] != L'\\') --n;
  if (n == 0) return false;
  folder[n - 1] = 0;
  return true;
}

bool SetPaths(Run* run, const TextUnit* uninstaller) {
  return TextCopy(run->uninstaller, uninstaller) && FolderOf(uninstaller, run->folder) &&
         Compose(run->record, run->folder, L"\\", kRecordFileName);
}

enum RecordState { kRecordMissing, kRecordDamaged, kRecordSound };

RecordState ReadRecord(Run* run, size_t* faultLine) {
  *faultLine = 0;
  switch (ReadWholeFile(run->record, gRecord, sizeof gRecord, &run->recordSize)) {
    case kReadMissing:
      return kRecordMissing;
    case kReadFailed:  // unreadable, or larger than any record
      return kRecordDamaged;
    case kReadWhole:
      break;
  }
  return CheckRecord(gRecord, run->recordSize, faultLine) ? kRecordSound : kRecordDamaged;
}

// A box, and its text in the log; with /S the log alone.
int Box(const Run& run, const TextUnit* text, UINT style) {
  LogEvent(L"says: ", text);
  return run.silent ? 0 : MessageBoxW(nullptr, text, kCaption, style | MB_SETFOREGROUND);
}

// `before` + the product's name + `after`.
void Say(TextUnit (&text)[kMessageUnits], const TextUnit* before, const TextUnit* after) {
  TextFormatName(text, before, kProductName, after);
}

// A string value of the uninstall entry, whole, its terminator ensured.
bool ReadEntryString(HKEY key, const TextUnit* name, TextUnit (&value)[kRecordPathUnits]) {
  DWORD type = 0, bytes = (kRecordPathUnits - 1) * sizeof(TextUnit);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  value[bytes / sizeof(TextUnit)] = 0;
  return true;
}

// The record is the one the setup wrote for the installation in this
// folder: its SHA-256 is the one the uninstall entry holds (where only
// administrators write), and the entry's folder is this uninstaller's own.
// Fills gPlaces, the only places anything is removed from.
bool RecordIsTheInstallations(const Run& run) {
  TextUnit keyPath[kKeyUnits], machineKey[kKeyUnits], schemeKey[kKeyUnits];
  if (!Compose(keyPath, kUninstallKeys, kProductName) ||
      !RecordMatchesStoredDigest(keyPath, gRecord, run.recordSize))
    return false;
  TextUnit location[kRecordPathUnits], group[kRecordPathUnits] = L"", own[kRecordPathUnits];
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  bool found = ReadEntryString(key, L"InstallLocation", location);
  if (!ReadEntryString(key, L"StartMenuGroup", group)) group[0] = 0;
  RegCloseKey(key);
  if (!found || !TextCopy(own, run.folder)) return false;
  NormalizeRecordPath(location, kRecordPathUnits);
  NormalizeRecordPath(own, kRecordPathUnits);
  const TextUnit* keys[] = {machineKey, schemeKey};
  const int32_t keyCount = kUrlScheme[0] != 0 ? 2 : 1;
  return CompareStringOrdinal(location, -1, own, -1, TRUE) == CSTR_EQUAL &&
         Compose(machineKey, L"HKLM\\", keyPath) &&
         Compose(schemeKey, L"HKLM\\Software\\Classes\\", kUrlScheme) &&
         FindOwnedPlaces(location, group, keys, keyCount, &gPlaces);
}

// Checks the record before anything else; true when there is something
// to remove. Otherwise `code` is the exit code, the user told why.
bool RecordIsSound(Run* run, int* code) {
  size_t line;
  switch (ReadRecord(run, &line)) {
    case kRecordSound:
      if (RecordIsTheInstallations(*run)) return true;
      {
        TextUnit text[kMessageUnits];
        Say(text, L"安装记录与安装时不一致，无法安全移除 ", L"。");
        Box(*run, text, MB_OK | MB_ICONERROR);
        LogEvent(L"the record is not the one the setup wrote: nothing removed");
      }
      *code = kExitNothingRemoved;
      return false;
    case kRecordMissing: {
      TextUnit text[kMessageUnits];
      Say(text, L"没有找到 ", L" 的安装记录，没有可以移除的内容。");
      Box(*run, text, MB_OK | MB_ICONINFORMATION);
      *code = kExitRemoved;
      return false;
    }
    case kRecordDamaged:
      break;
  }
  TextUnit text[kMessageUnits];
  Say(text, L"", L" 的安装记录已损坏");
  if (line > 0) {
    TextAppend(text, L"（第 ");
    TextAppendDecimal(text, line);
    TextAppend(text, L" 行）");
  }
  TextAppend(text, L"，无法卸载。没有移除任何内容。\n");
  TextAppendCut(text, run->record);
  Box(*run, text, MB_OK | MB_ICONERROR);
  *code = kExitNothingRemoved;
  return false;
}

// As the setup program does: the user closes the programs that run from
// the installation folder (other than the original, `parent`) and retries,
// or cancels. True when nothing of the folder runs any more.
bool ProgramsClosed(const Run& run, DWORD parent) {
  TextUnit names[kRunningNamesUnits];
  while (FindProgramsRunningFrom(run.folder, names, parent) > 0) {
    TextUnit text[kMessageUnits];
    TextFormatName(text, L"程序 ", names, L" 正在运行。\n请关闭它，然后点击“重试”。");
    if (Box(run, text, MB_RETRYCANCEL | MB_ICONWARNING) != IDRETRY) return false;
  }
  return true;
}

void AppendKept(TextUnit (&text)[kMessageUnits], const Removal& removal) {
  for (int32_t i = 0; i < removal.KeptCount && static_cast<size_t>(i) < kKeptItems; ++i) {
    const KeptItem& item = removal.Kept[i];
    TextAppendCut(text, L"\n");
    TextAppendCut(text, item.Path);
    TextAppendCut(text, KeptReasonText(item.Reason));
  }
  if (static_cast<size_t>(removal.KeptCount) > kKeptItems) {
    TextAppendCut(text, L"\n等 ");
    TextAppendDecimal(text, static_cast<uint64_t>(removal.KeptCount));
    TextAppendCut(text, L" 项");
  }
}

// The copy's work: `parent` is the original's process, `result` the pipe
// it waits on for the exit code.
int Remove(Run* run, HANDLE parent, HANDLE result) {
  int code = kExitNothingRemoved;
  DWORD parentId = GetProcessId(parent);
  Removal removal = {};
  bool removeUninstaller = false;
  if (!RecordIsSound(run, &code)) {
    // told already
  } else if (!ProgramsClosed(*run, parentId)) {
    code = run->silent ? kExitNothingRemoved : kExitUserStopped;
  } else {
    removal.Record = gRecord;
    removal.RecordSize = run->recordSize;
    removal.Uninstaller = run->uninstaller;
    removal.Places = &gPlaces;
    bool oleStarted = SUCCEEDED(OleInitialize(nullptr));  // for DllUnregisterServer
    RemoveRecorded(&removal);
    if (oleStarted) OleUninitialize();
    removeUninstaller = UninstallerMatches(&removal);
    if (!removeUninstaller && GetFileAttributesW(run->uninstaller) != INVALID_FILE_ATTRIBUTES)
      Keep(&removal, run->uninstaller, kKeptChanged);
    DeleteOrKeep(&removal, run->record);
    code = removal.KeptCount == 0 ? kExitRemoved : kExitRemovedInPart;
    TextUnit text[kMessageUnits];
    Say(text, L"", code == kExitRemoved ? L" 已从您的计算机中移除。"
                                        : L" 已从您的计算机中移除，但以下项目被保留:");
    AppendKept(text, removal);
    Box(*run, text, MB_OK | MB_ICONINFORMATION);
  }
  // The log is whole before the original ends with the code; what goes
  // after (the original's file and the empty folders) is not logged.
  LogEventNumber(L"exit code ", nullptr, nullptr, static_cast<uint32_t>(code));
  CloseSetupLog();
  DWORD written;
  WriteFile(result, &code, sizeof code, &written, nullptr);
  CloseHandle(result);
  if (removal.Record != nullptr) {
    WaitForSingleObject(parent, 30000);
    RemoveLast(&removal, removeUninstaller);
  }
  CloseHandle(parent);
  return code;
}

void LeaveToRestart(const TextUnit* copy, const TextUnit* folder) {
  MoveFileExW(copy, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  MoveFileExW(folder, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);  // after the file in it
}

constexpr int kCopyNotStarted = -1;

// The copy's command line: its own switch with the original's process and
// the pipe, the original's path, then the switches the user gave (the log
// by its full path: the copy runs in another folder).
bool ComposeCopyLine(const Run& run, const TextUnit* copy, HANDLE self, HANDLE pipe,
                     TextUnit (&command)[4 * kPathUnits]) {
  TextUnit handles[40] = L"";
  TextAppendDecimal(handles, reinterpret_cast<uintptr_t>(self));
  TextAppend(handles, L" ");
  TextAppendDecimal(handles, reinterpret_cast<uintptr_t>(pipe));
  command[0] = 0;
  return TextAppend(command, L"\"") && TextAppend(command, copy) && TextAppend(command, L"\" ") &&
         TextAppend(command, kCopySwitch) && TextAppend(command, L" ") &&
         TextAppend(command, handles) && TextAppend(command, L" \"") &&
         TextAppend(command, run.uninstaller) && TextAppend(command, L"\"") &&
         (!run.silent || TextAppend(command, L" /S")) &&
         (run.log[0] == 0 || (TextAppend(command, L" \"/LOG=") && TextAppend(command, run.log) &&
                              TextAppend(command, L"\"")));
}

// The uninstaller's own file, written into `folder` as `name` and held there.
bool WriteCopy(PrivateFolder* folder, const TextUnit* name, const TextUnit* original) {
  HANDLE file = CreateFileW(original, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER length;
  bool written = false;
  if (GetFileSizeEx(file, &length) && length.QuadPart > 0 && length.QuadPart < (1 << 30)) {
    if (HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr)) {
      if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) {
        InMemory whole = {view, static_cast<uint32_t>(length.QuadPart)};
        written = WritePrivateFile(folder, name, ContentsInMemory(&whole), whole.Size) == 0;
        UnmapViewOfFile(view);
      }
      CloseHandle(mapping);
    }
  }
  CloseHandle(file);
  return written;
}

// The original: copies itself into a private folder (made new, with the
// setup's private access list, under the system's temporary folder when
// elevated; it and the copy held open until this process ends, so no
// standard user can swap either before the copy has started), starts the
// copy and ends with its result (kCopyNotStarted when there is no copy to
// run).
int RunCopy(const Run& run) {
  PrivateFolder folder;
  if (MakePrivateFolder(&folder, L"taviro-u-") != 0) return kCopyNotStarted;
  const TextUnit* name = run.uninstaller + TextLength(run.folder, kPathUnits) + 1;
  TextUnit copy[kPathUnits], folderPath[kPathUnits];
  if (!Compose(copy, folder.Path, name) || !TextCopy(folderPath, folder.Path) ||
      !WriteCopy(&folder, name, run.uninstaller)) {
    RemovePrivateFolder(&folder);
    return kCopyNotStarted;
  }
  folderPath[TextLength(folderPath, kPathUnits) - 1] = 0;  // its "\"
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr, self = nullptr;
  CreatePipe(&readEnd, &writeEnd, &inherit, 0);
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                  SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0);
  TextUnit command[4 * kPathUnits];
  bool fits = ComposeCopyLine(run, copy, self, writeEnd, command);
  STARTUPINFOW start = {};
  start.cb = sizeof start;
  PROCESS_INFORMATION started = {};
  int code = kCopyNotStarted;
  CloseSetupLog();  // the copy goes on with it
  if (fits && readEnd != nullptr && self != nullptr &&
      CreateProcessW(copy, command, nullptr, nullptr, TRUE, 0, nullptr, folderPath, &start,
                     &started)) {
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    CloseHandle(writeEnd);
    writeEnd = nullptr;
    code = kExitNothingRemoved;  // unless the copy says otherwise
    DWORD read = 0;
    int result;
    // Ends when the copy writes its code, or when it ended without one.
    if (ReadFile(readEnd, &result, sizeof result, &read, nullptr) && read == sizeof result)
      code = result;
    // The copy still runs: it and its folder go at the next restart.
    LeaveToRestart(copy, folderPath);
  } else {
    RemovePrivateFolder(&folder);
    if (run.log[0] != 0) OpenSetupLog(run.log, true);
  }
  if (writeEnd != nullptr) CloseHandle(writeEnd);
  if (readEnd != nullptr) CloseHandle(readEnd);
  if (self != nullptr) CloseHandle(self);
  return code;
}

HANDLE HandleArgument(const TextUnit* text) {
  uintptr_t value = 0;
  for (; *text >= L'0' && *text <= L'9'; ++text) value = value * 10 + static_cast<uintptr_t>(*text - L'0');
  return reinterpret_cast<HANDLE>(value);
}

// Reads the user's switches (`arguments`) into `run`; the exit code when
// the run ends here, else -1. The log is opened, anew or, for the copy
// (`append`), where the original left it.
int TakeSwitches(Run* run, const TextUnit* arguments, bool append) {
  SetupOptions options;
  const bool good = ParseCommandLine(arguments, &options, kUninstallerSwitches);
  run->silent = options.Silent;
  if (!good || options.Usage) {
    if (!run->silent) {
      TextUnit text[kMessageUnits] = L"";
      if (!good) TextAppend(text, kBadCommandLine);
      TextAppend(text, kUsage);
      MessageBoxW(nullptr, text, kCaption, MB_OK | MB_SETFOREGROUND);
    }
    return good ? kExitRemoved : kExitBadCommandLine;
  }
  if (!options.Log.Given) return -1;
  DWORD n = options.Log.Fits ? GetFullPathNameW(options.Log.Text, kPathUnits, run->log, nullptr) : 0;
  if (n == 0 || n >= kPathUnits || !OpenSetupLog(run->log, append)) {
    if (!run->silent) {
      TextUnit text[kMessageUnits];
      TextFormatName(text, L"无法创建日志文件：", options.Log.Text, L"");
      MessageBoxW(nullptr, text, kCaption, MB_OK | MB_SETFOREGROUND);
    }
    return kExitNothingRemoved;
  }
  return -1;
}

// The copy: /TAVIRO-COPY PARENT PIPE ORIGINAL, then the user's switches.
int RunAsCopy(const TextUnit* line, LPWSTR* args) {
  Run run = {};
  const TextUnit* switches = line;
  for (int word = 0; word < 5; ++word) switches = SkipProgramName(switches);
  HANDLE parent = HandleArgument(args[2]), result = HandleArgument(args[3]);
  int code = TakeSwitches(&run, switches, true);
  if (code < 0 && SetPaths(&run, args[4])) return Remove(&run, parent, result);
  code = code < 0 ? kExitNothingRemoved : code;
  DWORD written;
  WriteFile(result, &code, sizeof code, &written, nullptr);
  return code;
}

// The original: the record, the question, then the copy does the rest.
int RunAsOriginal(const TextUnit* line) {
  Run run = {};
  int code = TakeSwitches(&run, SkipProgramName(line), false);
  if (code >= 0) return code;
  LogEvent(L"command line: ", line);
  TextUnit self[kPathUnits];
  DWORD n = GetModuleFileNameW(nullptr, self, kPathUnits);
  code = kExitNothingRemoved;
  if (n == 0 || n >= kPathUnits || !SetPaths(&run, self) || !RecordIsSound(&run, &code)) {
    // told already, where there was something to tell
  } else {
    TextUnit question[kMessageUnits];
    Say(question, L"确定要完全移除 ", L" 及其所有组件吗?");
    if (!run.silent && Box(run, question, MB_YESNO | MB_ICONQUESTION) != IDYES) {
      code = kExitUserStopped;
    } else if ((code = RunCopy(run)) != kCopyNotStarted) {
      return code;  // the copy has logged it
    } else {
      Box(run, L"无法在临时文件夹中启动卸载程序的副本，没有移除任何内容。", MB_OK | MB_ICONERROR);
      code = kExitNothingRemoved;
    }
  }
  LogEventNumber(L"exit code ", nullptr, nullptr, static_cast<uint32_t>(code));
  return code;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Elevated, and started from wherever Programs and Features is: nothing
  // it loads comes from the current folder.
  RestrictLibrarySearch();
  const TextUnit* line = GetCommandLineW();
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(line, &count);
  if (args == nullptr) return kExitNothingRemoved;
  int code = count >= 5 && TextEqual(args[1], kCopySwitch) ? RunAsCopy(line, args)
                                                            : RunAsOriginal(line);
  LocalFree(args);
  return code;
}
