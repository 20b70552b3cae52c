// The demo product's uninstaller: removes what the installation record in
// its own folder lists.
//
// Started from the installation folder, it checks the record and asks,
// then copies itself to a folder of its own under the temporary folder and
// runs the copy, which does the removal: a running program's file cannot
// be deleted, and the copy must delete the original. The original waits for
// the copy's result and ends with it, so whoever started the uninstaller
// sees its exit code; then the copy removes the original and the folders,
// and leaves itself to the next restart.
//
//   UnInstall.exe [/S]     /S: no question, no end box
//   exit codes: 0 removed (or nothing to remove), 2 removed in part,
//   1602 the user said No or cancelled, 1 nothing removed (damaged record,
//   the program runs and /S gives no one to ask, the copy could not start)
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include "install_record.h"
#include "protected_folder.h"
#include "record_removal.h"
#include "system_library.h"

namespace {

constexpr int kExitRemoved = 0;
constexpr int kExitNothingRemoved = 1;
constexpr int kExitRemovedInPart = 2;
constexpr int kExitUserStopped = 1602;

constexpr size_t kPathUnits = MAX_PATH;
constexpr size_t kMessageUnits = 2048;
const TextUnit kCopySwitch[] = L"/TAVIRO-COPY";
const TextUnit kCaption[] = L"提示";

char gRecord[1u << 20];  // the largest record the setup program writes

struct Run {
  bool silent;
  TextUnit uninstaller[kPathUnits];  // the file the user started
  TextUnit folder[kPathUnits];       // its folder: the installation folder
  TextUnit record[kPathUnits];
  size_t recordSize;
};

bool Compose(TextUnit (&dest)[kPathUnits], const TextUnit* a, const TextUnit* b,
             const TextUnit* c = L"") {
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
  HANDLE file = CreateFileW(run->record, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_FILE_NOT_FOUND ? kRecordMissing : kRecordDamaged;
  DWORD read = 0;
  BOOL ok = ReadFile(file, gRecord, sizeof gRecord, &read, nullptr);
  CloseHandle(file);
  run->recordSize = read;
  if (!ok || read == sizeof gRecord) return kRecordDamaged;  // unreadable, or larger than any record
  return CheckRecord(gRecord, read, faultLine) ? kRecordSound : kRecordDamaged;
}

int Box(const Run& run, const TextUnit* text, UINT style) {
  return run.silent ? 0 : MessageBoxW(nullptr, text, kCaption, style | MB_SETFOREGROUND);
}

// The product this uninstaller belongs to: it travels in that product's
// payload, so it cannot take the name from the setup program's profile.
const TextUnit kProductName[] = L"Taviro";

// `before` + the product's name + `after`.
void Say(TextUnit (&text)[kMessageUnits], const TextUnit* before, const TextUnit* after) {
  TextFormatName(text, before, kProductName, after);
}

// Checks the record before anything else; true when there is something
// to remove. Otherwise `code` is the exit code, the user told why.
bool RecordIsSound(Run* run, int* code) {
  size_t line;
  switch (ReadRecord(run, &line)) {
    case kRecordSound:
      return true;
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

// A process other than this one and the original whose program lies in
// the installation folder: its file name in `name`.
bool FindRunningProgram(const Run& run, DWORD parent, TextUnit (&name)[kPathUnits]) {
  TextUnit prefix[kPathUnits];
  if (!Compose(prefix, run.folder, L"\\")) return false;
  const int prefixUnits = static_cast<int>(TextLength(prefix, kPathUnits));
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof entry;
  bool found = false;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId() || entry.th32ProcessID == parent) continue;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
    if (process == nullptr) continue;
    TextUnit image[kPathUnits];
    DWORD units = kPathUnits;
    if (QueryFullProcessImageNameW(process, 0, image, &units) && static_cast<int>(units) > prefixUnits &&
        CompareStringOrdinal(image, prefixUnits, prefix, prefixUnits, TRUE) == CSTR_EQUAL) {
      found = TextCopy(name, image + prefixUnits);
    }
    CloseHandle(process);
  }
  CloseHandle(snapshot);
  return found;
}

// As the setup program does: the user closes the program and retries, or
// cancels. True when nothing of the folder runs any more.
bool ProgramsClosed(const Run& run, DWORD parent) {
  TextUnit name[kPathUnits];
  while (FindRunningProgram(run, parent, name)) {
    if (run.silent) return false;
    TextUnit text[kMessageUnits];
    TextFormatName(text, L"程序 ", name, L" 正在运行。\n请关闭它，然后点击“重试”。");
    if (Box(run, text, MB_RETRYCANCEL | MB_ICONWARNING) != IDRETRY) return false;
  }
  return true;
}

void AppendKept(TextUnit (&text)[kMessageUnits], const Removal& removal) {
  for (int32_t i = 0; i < removal.KeptCount && static_cast<size_t>(i) < kKeptItems; ++i) {
    const KeptItem& item = removal.Kept[i];
    TextAppendCut(text, L"\n");
    TextAppendCut(text, item.Path);
    TextAppendCut(text, item.Reason == kKeptChanged   ? L"（安装后已被修改，已保留）"
                        : item.Reason == kKeptInUse ? L"（正在使用，将在重新启动后删除）"
                                                    : L"（无法删除）");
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

// A folder of this run's own under the temporary folder: a new name, made
// here (an existing folder of that name is never used), with the setup's
// private access list, so no standard user can change the copy between
// its writing and its start, or put a library beside it.
bool MakePrivateFolder(TextUnit (&folder)[kPathUnits]) {
  TextUnit temp[kPathUnits];
  DWORD n = GetTempPathW(kPathUnits, temp);
  if (n == 0 || n >= kPathUnits) return false;
  for (int attempt = 0; attempt < 16; ++attempt) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    TextUnit name[24] = L"tvu";
    TextAppendDecimal(name, (static_cast<uint64_t>(GetCurrentProcessId()) << 32 ^
                             static_cast<uint64_t>(now.QuadPart)) & 0xFFFFFFFFFFull);
    if (Compose(folder, temp, name) && CreateProtectedFolder(folder, kPrivateFolderSddl) == 0)
      return true;
  }
  return false;
}

void LeaveToRestart(const TextUnit* copy, const TextUnit* folder) {
  MoveFileExW(copy, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  MoveFileExW(folder, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);  // after the file in it
}

constexpr int kCopyNotStarted = -1;

// The original: copies itself away, starts the copy and ends with its
// result (kCopyNotStarted when there is no copy to run).
int RunCopy(const Run& run) {
  TextUnit folder[kPathUnits], copy[kPathUnits];
  if (!MakePrivateFolder(folder)) return kCopyNotStarted;
  if (!Compose(copy, folder, L"\\", run.uninstaller + TextLength(run.folder, kPathUnits) + 1) ||
      !CopyFileW(run.uninstaller, copy, TRUE)) {
    RemoveDirectoryW(folder);
    return kCopyNotStarted;
  }
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr, self = nullptr;
  CreatePipe(&readEnd, &writeEnd, &inherit, 0);
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                  SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0);
  TextUnit command[3 * kPathUnits] = L"\"";
  TextUnit handles[40] = L"";
  TextAppendDecimal(handles, reinterpret_cast<uintptr_t>(self));
  TextAppend(handles, L" ");
  TextAppendDecimal(handles, reinterpret_cast<uintptr_t>(writeEnd));
  bool fits = TextAppend(command, copy) && TextAppend(command, L"\" ") &&
              TextAppend(command, kCopySwitch) && TextAppend(command, L" ") &&
              TextAppend(command, handles) && TextAppend(command, run.silent ? L" /S \"" : L" \"") &&
              TextAppend(command, run.uninstaller) && TextAppend(command, L"\"");
  STARTUPINFOW start = {};
  start.cb = sizeof start;
  PROCESS_INFORMATION started = {};
  int code = kCopyNotStarted;
  if (fits && readEnd != nullptr && self != nullptr &&
      CreateProcessW(copy, command, nullptr, nullptr, TRUE, 0, nullptr, folder, &start, &started)) {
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
    LeaveToRestart(copy, folder);
  } else {
    DeleteFileW(copy);
    RemoveDirectoryW(folder);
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

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Elevated, and started from wherever Programs and Features is: nothing
  // it loads comes from the current folder.
  RestrictLibrarySearch();
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr) return kExitNothingRemoved;
  Run run = {};
  int code = kExitNothingRemoved;
  // The copy: /TAVIRO-COPY PARENT PIPE [/S] ORIGINAL
  if (count >= 5 && TextEqual(args[1], kCopySwitch)) {
    run.silent = count == 6 && CompareStringOrdinal(args[4], -1, L"/S", -1, TRUE) == CSTR_EQUAL;
    HANDLE parent = HandleArgument(args[2]), result = HandleArgument(args[3]);
    if (SetPaths(&run, args[count - 1])) code = Remove(&run, parent, result);
    LocalFree(args);
    return code;
  }
  for (int i = 1; i < count; ++i)
    if (CompareStringOrdinal(args[i], -1, L"/S", -1, TRUE) == CSTR_EQUAL) run.silent = true;
  LocalFree(args);
  TextUnit self[kPathUnits];
  DWORD n = GetModuleFileNameW(nullptr, self, kPathUnits);
  if (n == 0 || n >= kPathUnits || !SetPaths(&run, self)) return kExitNothingRemoved;
  if (!RecordIsSound(&run, &code)) return code;
  TextUnit question[kMessageUnits];
  Say(question, L"确定要完全移除 ", L" 及其所有组件吗?");
  if (!run.silent && Box(run, question, MB_YESNO | MB_ICONQUESTION) != IDYES) return kExitUserStopped;
  code = RunCopy(run);
  if (code != kCopyNotStarted) return code;
  Box(run, L"无法在临时文件夹中启动卸载程序的副本，没有移除任何内容。", MB_OK | MB_ICONERROR);
  return kExitNothingRemoved;
}
