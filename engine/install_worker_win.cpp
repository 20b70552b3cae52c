// The installation worker: every payload entry written to its target, then
// the shortcuts and registry entries, then WM_INSTALL_DONE.
#include "install_worker.h"

#include <commctrl.h>
#include <shellapi.h>

#include "file_system.h"
#include "integration.h"
#include "payload_digest.h"
#include "payload_resource.h"
#include "progress.h"
#include "setup_profile.h"
#include "target_path.h"

namespace {

struct Reporter {
  HWND page, status, progress;

  void Status(const TextUnit* text) const {
    SendMessageW(status, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  }
  void StatusNamed(const TextUnit* before, const TextUnit* name, const TextUnit* after) const {
    TextUnit text[kStatusTextUnits];
    TextFormatName(text, before, name, after);
    Status(text);
  }
};

void ShowWriteFailure(const TextUnit* fileName) {
  TextUnit text[kFailureTextUnits];
  TextFormatName(text, L"写文件", fileName, L"失败");
  MessageBoxW(nullptr, text, L"提示", MB_OK);  // no owner: the wizard stays usable
}

bool IsRuntimeLibrary(const PayloadEntry& entry) {
  if (entry.Location != LOC_SYSTEM_DIR) return false;
  for (const TextUnit* name : gSetupProfile.RuntimeLibraryNames)
    if (TextEqual(entry.FileName, name)) return true;
  return false;
}

bool CanBeRead(const TextUnit* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// Opened for reading and writing, created or cut to zero length; the data
// goes from the resource to the file in one write. A short write or a failed
// close is a failed write: a full disk must not pass for an installed file.
bool WriteTarget(const TextUnit* path, const PayloadEntry& entry) {
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, entry.Data, entry.DataSize, &written, nullptr) &&
            written == entry.DataSize;
  return CloseHandle(file) && ok;
}

// Loads the library with its own folder first in the search for its
// dependencies, not the folder the setup program was started from.
void SelfRegister(const TextUnit* path, const PayloadEntry& entry, const Reporter& report) {
  TextUnit full[MAX_PATH];
  DWORD n = GetFullPathNameW(path, MAX_PATH, full, nullptr);
  HMODULE library = n > 0 && n < MAX_PATH
                        ? LoadLibraryExW(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                        : nullptr;
  if (library == nullptr) {
    report.StatusNamed(L"文件 ", entry.FileName, L" 注册失败!");
    return;
  }
  typedef HRESULT(STDAPICALLTYPE * RegisterServer)();
  RegisterServer registerServer =
      reinterpret_cast<RegisterServer>(GetProcAddress(library, "DllRegisterServer"));
  if (registerServer != nullptr && registerServer() == S_OK)
    report.StatusNamed(L"正在注册文件 ", entry.FileName, L" ...");
  FreeLibrary(library);
}

// The runtime installer the worker started: its own process, and when it
// was started, so that only processes it hands over to are waited for.
struct RuntimeInstaller {
  bool started;
  HANDLE process;      // null once waited for, or when the shell gave none
  uint64_t startTime;  // FILETIME units, taken just before the start
};

uint64_t Now() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return static_cast<uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
}

void StartRuntimeInstaller(const TextUnit* path, HWND owner, RuntimeInstaller* runtime) {
  SHELLEXECUTEINFOW run = {};
  run.cbSize = sizeof run;
  run.fMask = SEE_MASK_NOCLOSEPROCESS;
  run.hwnd = owner;
  run.lpVerb = L"open";
  run.lpFile = path;
  run.nShow = SW_SHOWNORMAL;
  runtime->startTime = Now();
  if (!ShellExecuteExW(&run)) return;
  runtime->started = true;
  runtime->process = run.hProcess;
}

// Nothing is looked up before the worker has started the runtime installer.
// Then it waits on the installer's own process, and after that on any
// process of that name started since (the installer may hand over to a
// second one). A short sleep only where one cannot be opened, so the wait
// never spins.
void WaitForRuntimeInstaller(RuntimeInstaller* runtime) {
  if (!runtime->started) return;
  if (runtime->process != nullptr) {
    WaitForSingleObject(runtime->process, INFINITE);
    CloseHandle(runtime->process);
    runtime->process = nullptr;
  }
  for (int32_t id; (id = FindProcessByNameSince(gSetupProfile.RuntimeInstallerFile,
                                                runtime->startTime)) != -1;) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (process != nullptr) {
      WaitForSingleObject(process, INFINITE);
      CloseHandle(process);
    } else {
      Sleep(50);
    }
  }
}

void InstallEntry(const PayloadEntry& entry, const TextUnit* systemDir, const Reporter& report,
                  RuntimeInstaller* runtime, bool* attempted) {
  *attempted = false;
  TextUnit folder[kTargetPathUnits], path[kTargetPathUnits];
  bool composed = ComposeTargetFolder(entry, gInstallState.InstallDir, systemDir, folder) &&
                  ComposeTargetPath(entry, gInstallState.InstallDir, systemDir, path);
  if (composed && folder[0] != 0) EnsureFolderPath(folder);

  if (composed && IsRuntimeLibrary(entry) && CanBeRead(path)) return;  // already on the system
  *attempted = true;

  // A path that does not fit is not written under a cut name.
  if (!composed || !WriteTarget(path, entry)) ShowWriteFailure(entry.FileName);

  const bool isRuntime = TextEqual(entry.FileName, gSetupProfile.RuntimeInstallerFile);
  if (isRuntime) {
    MessageBoxW(report.page, L"为了程序能正常运行，即将安装运行库...", L"提示", MB_OK);
    report.Status(L"安装运行库 ...");
  } else {
    report.StatusNamed(L"正在复制文件 ", entry.FileName, L" ...");
  }
  if (!composed) return;  // nothing below has a file to act on

  if (IsFlagSet(entry.RegisterFlag)) SelfRegister(path, entry, report);
  if (IsFlagSet(entry.HiddenFlag)) SetFileAttributesW(path, FILE_ATTRIBUTE_HIDDEN);
  if (entry.Location == LOC_RUN && isRuntime) {
    StartRuntimeInstaller(path, report.page, runtime);
  } else if (entry.Location == LOC_RUN) {
    ShellExecuteW(report.page, L"open", path, nullptr, nullptr, SW_SHOWNORMAL);
  }
}

// From this size on the digest takes long enough to be seen: say so and
// move the bar while it is computed.
constexpr uint32_t kLargePayloadBytes = 8u << 20;

void ShowDigestProgress(const void* context, uint32_t done, uint32_t total) {
  const Reporter* report = static_cast<const Reporter*>(context);
  // In double precision, as the files' positions: a 64-bit division would
  // bring the compiler's helper routines into the program.
  WPARAM position = static_cast<WPARAM>(static_cast<double>(done) * 100 / total);
  SendMessageW(report->progress, PBM_SETPOS, position, 0);
}

// The container against the digest recorded at pack time; a missing
// digest counts as a damaged payload, like a mismatch.
bool PayloadDigestChecks(const PayloadContainer& payload, const Reporter& report) {
  uint8_t recorded[kPayloadDigestBytes];
  if (!ReadRecordedPayloadDigest(recorded)) return false;
  const bool large = payload.Size >= kLargePayloadBytes;
  if (large) report.Status(L"正在校验安装数据...");
  bool ok = PayloadMatchesDigest(payload, recorded, large ? ShowDigestProgress : nullptr, &report);
  if (large) SendMessageW(report.progress, PBM_SETPOS, 0, 0);  // the files start from 0
  return ok;
}

// Nothing has been written: the page ends the program with exit code 1.
DWORD AbortDamagedPayload(const Reporter& report) {
  MessageBoxW(report.page, L"安装数据已损坏，无法继续安装!", L"提示", MB_OK);
  SendMessageW(report.page, WM_INSTALL_ABORTED, 0, 0);
  return 1;
}

}  // namespace

DWORD WINAPI InstallWorker(void* startRecord) {
  WorkerStartRecord* record = static_cast<WorkerStartRecord*>(startRecord);
  const Reporter report = {record->PageWindow, record->StatusControl, record->ProgressControl};
  HeapFree(GetProcessHeap(), 0, record);

  // The container checked whole before anything is written (by the setup
  // program at its start, or here where the worker runs alone), then its
  // digest.
  const PayloadContainer* checked = CheckedPayload();
  if (checked == nullptr || !PayloadDigestChecks(*checked, report))
    return AbortDamagedPayload(report);

  TextUnit systemDir[kSystemDirUnits];
  UINT length = GetSystemDirectoryW(systemDir, kSystemDirUnits);
  if (length == 0 || length >= kSystemDirUnits) systemDir[0] = 0;

  const PayloadContainer& payload = *checked;
  const int32_t count = payload.EntryCount;
  uint32_t position = kContainerCountSize;
  PayloadEntry entry;
  RuntimeInstaller runtime = {false, nullptr, 0};
  for (int32_t i = 0; i < count; ++i) {
    if (!ReadPayloadEntry(payload, position, &entry, &position, nullptr)) break;
    bool attempted;
    InstallEntry(entry, systemDir, report, &runtime, &attempted);
    ReleasePayloadPages(entry);
    if (!attempted) continue;  // skipped: no wait, no progress, no pause
    WaitForRuntimeInstaller(&runtime);
    SendMessageW(report.progress, PBM_SETPOS, static_cast<WPARAM>(ProgressPosition(i + 1, count)), 0);
    Sleep(100);
  }

  report.Status(L"正在创建快捷方式...");
  RegisterInstallation();
  SendMessageW(report.page, WM_INSTALL_DONE, 0, 0);
  return 1;
}

bool StartInstallWorker(HWND page, HWND status, HWND progress) {
  WorkerStartRecord* record = static_cast<WorkerStartRecord*>(
      HeapAlloc(GetProcessHeap(), 0, sizeof(WorkerStartRecord)));
  if (record == nullptr) return false;
  record->PageWindow = page;
  record->StatusControl = status;
  record->ProgressControl = progress;
  HANDLE thread = CreateThread(nullptr, 0, InstallWorker, record, 0, nullptr);
  if (thread == nullptr) {
    HeapFree(GetProcessHeap(), 0, record);
    return false;
  }
  CloseHandle(thread);
  return true;
}
