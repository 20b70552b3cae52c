// The installation worker: every payload entry written to its target, then
// the shortcuts and registry entries and the record.
#include "install_worker.h"

#include <ole2.h>
#include <shellapi.h>
#include <string.h>

#include "earlier_removal.h"
#include "file_system.h"
#include "install_recorder.h"
#include "install_report.h"
#include "integration.h"
#include "name_set.h"
#include "own_file_window.h"
#include "payload_check.h"
#include "payload_resource.h"
#include "private_folder.h"
#include "progress.h"
#include "runtime_installer.h"
#include "running_programs.h"
#include "self_registration.h"
#include "setup_log.h"
#include "setup_profile.h"
#include "sha256.h"
#include "shell_launch.h"
#include "target_path.h"

namespace {

void StatusNamed(InstallHost& host, const TextUnit* before, const TextUnit* name,
                 const TextUnit* after) {
  TextUnit text[kStatusTextUnits];
  TextFormatName(text, before, name, after);
  host.Status(text);
}

// What the shell can start: a location-0 file of another kind would only
// be shown to somebody, and is opened only where somebody watches.
bool IsProgramFile(const TextUnit* name) {
  size_t n = TextLength(name, kTargetPathUnits);
  if (n < 4 || name[n - 4] != L'.') return false;
  const TextUnit e[] = {TextFoldAscii(name[n - 3]), TextFoldAscii(name[n - 2]),
                        TextFoldAscii(name[n - 1])};
  return (e[0] == L'E' && e[1] == L'X' && e[2] == L'E') ||
         (e[0] == L'C' && e[1] == L'O' && e[2] == L'M') ||
         (e[0] == L'M' && e[1] == L'S' && e[2] == L'I');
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

bool NextEntryPiece(void* walk, const void** piece, uint32_t* size) {
  const uint8_t* bytes;
  bool got = ReadEntryData(static_cast<PayloadWalk*>(walk), &bytes, size);
  *piece = bytes;
  return got;
}

// What becomes of a file in use: the host is asked after each failed write,
// and may let the next try leave it for the restart (IDCONTINUE); once the
// host went on while programs of the folder ran, every write may at once.
// Set before the first write.
bool gAtRestartAtOnce;

// The entry's data, from its first byte, streamed into the temporary file
// as it is decoded (or, stored, a window at a time), hashed on the way; a
// file in place with the same bytes is left as it is. Location-0 entries
// are written into the private folder, held there until the setup ends,
// and hashed through the handle that holds them.
uint32_t WriteEntryData(const TextUnit* path, const PayloadEntry& entry, PayloadWalk* walk,
                        uint8_t (&sha256)[kRecordDigestBytes], bool* unchanged,
                        ReplacedAtRestart* atRestart, bool inNewFolder) {
  *unchanged = false;
  if (atRestart != nullptr) atRestart->Pending = false;
  if (!RewindEntryData(walk)) return ERROR_INVALID_DATA;
  const FileContents contents = {NextEntryPiece, walk};
  if (entry.Location == LOC_RUN) {
    uint32_t error = 0;
    PrivateFolder* run = PrivateRunFolder(&error);
    if (run == nullptr) return error;
    if ((error = WritePrivateFile(run, entry.FileName, contents, entry.DataSize)) != 0) return error;
    uint64_t size = 0;
    if (!ComputeOpenFileSha256(run->Files[run->FileCount - 1].Held, sha256, &size) ||
        size != entry.DataSize)
      return ERROR_INVALID_DATA;
    return walk->Sha256 != nullptr && memcmp(sha256, walk->Sha256, kRecordDigestBytes) != 0 ? ERROR_CRC
                                                                                           : 0;
  }
  // Packed, the index holds what the bytes must hash to.
  return InstallFileFrom(path, contents, entry.DataSize, walk->Sha256, sha256, unchanged, atRestart,
                         inNewFolder);
}

enum WriteOutcome { kWritten, kNotWritten, kStopped, kDamaged };

// The entries' folders made or found already: each is looked at once, not
// for every file that goes into it (under Wine a look reads the folder
// above it). One that vanishes meanwhile fails the writes into it, as it
// would anyway.
NameSet gEntryFolders;
NameSet gMadeFolders;  // of them, those this installation made

void EnsureEntryFolder(const TextUnit* folder, bool* made) {
  if (SeenBefore(&gEntryFolders, folder)) {
    *made = HasName(&gMadeFolders, folder);
    return;
  }
  EnsureFolderPathRecorded(folder, made);
  if (*made) SeenBefore(&gMadeFolders, folder);
}

// Writes the entry, asking the host after each failure. `refused` is the
// error that refused its target (0: none did). A file left for the next
// restart says so in `atRestart`.
WriteOutcome WriteEntry(const TextUnit* path, uint32_t refused, const PayloadEntry& entry,
                        PayloadWalk* walk, ReplacedAtRestart* atRestart, bool inNewFolder,
                        InstallHost& host) {
  const TextUnit* shown = refused == 0 ? path : entry.FileName;
  bool restartTakes = gAtRestartAtOnce;
  for (int failures = 1;; ++failures) {
    // A path that does not fit is not written under a cut name.
    uint8_t sha256[kRecordDigestBytes];
    bool unchanged = false;
    uint32_t error = refused == 0 ? WriteEntryData(path, entry, walk, sha256, &unchanged,
                                                   restartTakes ? atRestart : nullptr, inNewFolder)
                                  : refused;
    if (error == 0 && atRestart->Pending) {
      LogEvent(L"in use, replaced at the next restart: ", path);
      ++gInstallReport.ReplacedAtRestart;
      RecordWrittenFile(path, entry, IsRuntimeLibrary(entry), sha256);
      return kWritten;
    }
    if (error == 0) {
      LogEvent(unchanged ? L"unchanged: " : L"written: ", path);
      RecordWrittenFile(path, entry, IsRuntimeLibrary(entry), sha256);
      return kWritten;
    }
    LogEventNumber(L"write failed: ", shown, L": error ", error);
    // The payload itself, not the target: no answer helps.
    if (walk->Stream.Damaged || error == ERROR_CRC) return kDamaged;
    const TextUnit* target = refused == 0 ? path : nullptr;
    switch (host.WriteFailed(entry.FileName, target, error, failures)) {
      case IDCONTINUE:
        restartTakes = true;
        continue;
      case IDRETRY:
        continue;
      case IDABORT:
        LogEvent(L"installation stopped at ", shown);
        RecordFailure(&gInstallReport, entry.FileName, kFailWriteAborted, error);
        gInstallReport.Aborted = true;
        return kStopped;
      default:  // Ignore, or the box could not be shown
        LogEvent(L"left out: ", shown);
        RecordFailure(&gInstallReport, entry.FileName, kFailWrite, error);
        return kNotWritten;
    }
  }
}

// The target of an entry; 0, or the error that refuses it. Location-0
// entries land in the private folder, never in the current one, which
// belongs to whoever downloaded the setup.
uint32_t ComposeEntryTarget(const PayloadEntry& entry, const TextUnit* systemDir,
                            TextUnit (&folder)[kTargetPathUnits],
                            TextUnit (&path)[kTargetPathUnits]) {
  if (entry.Location == LOC_RUN) {
    uint32_t error = 0;
    const PrivateFolder* run = PrivateRunFolder(&error);
    if (run == nullptr) return error;
    if (!TextCopy(folder, run->Path) || !TextCopy(path, run->Path) ||
        !TextAppend(path, entry.FileName))
      return ERROR_FILENAME_EXCED_RANGE;
  } else if (!ComposeTargetFolder(entry, gInstallState.InstallDir, systemDir, folder) ||
             !ComposeTargetPath(entry, gInstallState.InstallDir, systemDir, path)) {
    return ERROR_FILENAME_EXCED_RANGE;
  }
  // Windows refuses what passes these (Wine does not): refused alike here.
  return TargetFitsSystemLimits(folder, path) ? 0 : ERROR_FILENAME_EXCED_RANGE;
}

// A written location-0 entry: a program is started by its full path, with
// administrator rights as the setup has them; any other file is opened for
// the signed-in user, never with those rights (the program that opens it
// would have them, and with it whatever its "open" dialog can start), and
// only where somebody watches.
void RunFromPrivateFolder(const TextUnit* path, const TextUnit* folder, bool isRuntime,
                          const InstallHost& host, RuntimeInstaller* runtime) {
  if (isRuntime) {
    StartRuntimeInstaller(path, folder, host.Owner(), !host.Watched(), runtime);
  } else if (IsProgramFile(path)) {
    LogEvent(L"opened: ", path);
    ShellExecuteW(host.Owner(), L"open", path, nullptr, folder, SW_SHOWNORMAL);
  } else if (host.Watched()) {
    LogEvent(L"opened for the signed-in user: ", path);
    OpenThroughDesktopShell(path, folder);
  }
}

// A packed payload whose stream turns out damaged as it is decoded (its
// digest matched: only a faulty packer makes one) stops the installation as
// Abort does: what was written stays, no links, no registry entries.
void StopAtDamage(InstallHost& host) {
  LogEvent(L"the payload is damaged: nothing more installed");
  host.PayloadDamaged();
  RecordFailure(&gInstallReport, L"安装数据", kFailWriteAborted, ERROR_INVALID_DATA);
  gInstallReport.Aborted = true;
}

void InstallEntry(const PayloadEntry& entry, PayloadWalk* walk, const TextUnit* systemDir,
                  InstallHost& host, RuntimeInstaller* runtime, bool* attempted) {
  *attempted = false;
  TextUnit folder[kTargetPathUnits], path[kTargetPathUnits];
  const uint32_t refused = ComposeEntryTarget(entry, systemDir, folder, path);
  const bool composed = refused == 0;
  bool inNewFolder = false;  // made by this installation: no earlier file in it
  // The private folder is made whole, and nothing in it is listed.
  const bool own = entry.Location != LOC_RUN;
  if (composed && own && folder[0] != 0) EnsureEntryFolder(folder, &inNewFolder);

  if (composed && IsRuntimeLibrary(entry) && CanBeRead(path)) {  // already on the system
    LogEvent(L"skipped, already present: ", path);
    return;
  }
  *attempted = true;
  if (composed && own) RemoveStaleTemporaries(folder);

  ReplacedAtRestart atRestart = {false, {}};
  const WriteOutcome written =
      WriteEntry(path, refused, entry, walk, &atRestart, inNewFolder, host);
  if (written == kDamaged) StopAtDamage(host);
  if (written == kStopped || written == kDamaged) return;  // stopped: nothing more of it
  // The new file, where it lies until the restart moves it over the target.
  const TextUnit* newFile = atRestart.Pending ? atRestart.Temporary : path;

  const bool isRuntime = TextEqual(entry.FileName, gSetupProfile.RuntimeInstallerFile);
  // Announced only when it is about to run: one not written never runs.
  if (isRuntime && written == kWritten && entry.Location == LOC_RUN) {
    host.RuntimeNotice();
    host.Status(L"安装运行库 ...");
  } else {
    StatusNamed(host, L"正在复制文件 ", entry.FileName, L" ...");
  }
  if (!composed) return;  // nothing below has a file to act on

  // A library left for the restart: the one in place registers, under the
  // path the new one takes.
  if (IsFlagSet(entry.RegisterFlag)) {
    if (SelfRegister(path, entry.FileName))
      StatusNamed(host, L"正在注册文件 ", entry.FileName, L" ...");
    else  // stays until the next status text; the finish page lists it too
      StatusNamed(host, L"文件 ", entry.FileName, L" 注册失败!");
  }
  if (IsFlagSet(entry.HiddenFlag)) SetFileAttributesW(newFile, FILE_ATTRIBUTE_HIDDEN);
  // Only what this setup wrote is started: under the name of an entry not
  // written may lie anything, or nothing.
  if (entry.Location == LOC_RUN && written == kWritten && !atRestart.Pending)
    RunFromPrivateFolder(path, folder, isRuntime, host, runtime);
}

// From this size on a wait for the check can be seen: say what it is.
constexpr uint32_t kLargePayloadBytes = 8u << 20;

// The check that reads the whole payload began at the program's start (or
// begins here, where the worker runs alone); Install waits only for what
// is left of it.
bool PayloadChecks(const PayloadContainer& payload, InstallHost& host) {
  StartPayloadCheck(&payload);
  if (!PayloadCheckFinished() && payload.Size >= kLargePayloadBytes)
    host.Status(L"正在校验安装数据...");
  return AwaitPayloadCheck();
}

// Nothing has been written: the program ends with exit code 1.
int AbortDamagedPayload(InstallHost& host) {
  LogDamagedPayload();
  host.PayloadDamaged();
  return kExitNothingInstalled;
}

// A program running from the installation folder (an earlier installation
// of the product) holds files the installation replaces: the host hears of
// it before the first write, until it has ended, the host goes on (the
// files it holds are then replaced at the next restart) or gives up. The
// exit code when it gives up; 0 to go on.
int InstallFolderIsFree(InstallHost& host) {
  gAtRestartAtOnce = false;
  for (int looks = 1;; ++looks) {
    TextUnit names[kRunningNamesUnits];
    if (FindProgramsRunningFrom(gInstallState.InstallDir, names) == 0) return 0;
    LogEvent(L"running from the installation folder: ", names);
    switch (host.ProgramsRunning(names, looks)) {
      case kLookAgain:
        continue;
      case kGoOnReplacingAtRestart:
        gAtRestartAtOnce = true;
        return 0;
      case kGiveUp:
        return kExitCancelled;
    }
  }
}

}  // namespace

int RunInstallation(InstallHost& host) {
  // The container checked whole before anything is written (by the setup
  // program at its start, or here where the worker runs alone), then its
  // digest.
  const CheckedPayloadRecord* checked = CheckedPayload();
  if (checked == nullptr || !PayloadChecks(checked->Embedded, host))
    return AbortDamagedPayload(host);
  // Read front to back, each entry as it is written.
  const PayloadContainer& payload = checked->Embedded;
  // From the program's file, a window at a time, where it can be read so.
  OwnFileWindow window;
  const bool windowed = OpenOwnFileWindow(payload.Bytes, payload.Size, &window);
  PayloadWalk walk;
  if (!BeginPayloadWalk(payload.Bytes, payload.Size, &kPayloadPages, &walk, nullptr,
                        windowed ? &window.Source : nullptr)) {
    if (windowed) CloseOwnFileWindow(&window);
    return AbortDamagedPayload(host);
  }

  // Cancelled: nothing written.
  if (int code = InstallFolderIsFree(host)) {
    EndPayloadWalk(&walk);
    if (windowed) CloseOwnFileWindow(&window);
    return code;
  }

  // Self-registration and the shell expect COM on the calling thread, as
  // regsvr32 sets it up.
  bool oleStarted = SUCCEEDED(OleInitialize(nullptr));
  TextUnit systemDir[kSystemDirUnits];
  UINT length = GetSystemDirectoryW(systemDir, kSystemDirUnits);
  if (length == 0 || length >= kSystemDirUnits) systemDir[0] = 0;

  const int32_t count = walk.EntryCount;
  PayloadEntry entry;
  RuntimeInstaller runtime = {false, nullptr, 0};
  uint32_t pausedMs = 0;
  uint32_t inputDropped = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!NextPayloadEntry(&walk, &entry, nullptr)) {
      StopAtDamage(host);
      break;
    }
    bool attempted;
    InstallEntry(entry, &walk, systemDir, host, &runtime, &attempted);
    if (windowed) {
      // nothing of the image was read
    } else if (walk.Stream.Packed) {
      uint32_t read = walk.Stream.StreamStart + walk.Stream.InputUsed;
      DropPayloadInput(payload, inputDropped, read);
      inputDropped = read;
    } else {
      ReleasePayloadPages(entry);
    }
    if (!attempted) continue;  // skipped: no wait, no progress, no pause
    if (gInstallReport.Aborted) break;  // no further entry, no shortcuts, no registry
    WaitForRuntimeInstaller(&runtime, host);
    host.Progress(ProgressPosition(i + 1, count));
    // A pause only where somebody follows the bar.
    if (host.Watched())
      if (uint32_t pause = TakeEntryPause(&pausedMs)) Sleep(pause);
  }

  // Packed, the stream was checked as far as it was read: what is left
  // of it must decode and end where the container does.
  if (!gInstallReport.Aborted && walk.Stream.Packed &&
      !(SeekPayloadStream(&walk.Stream, walk.Stream.Size) && PayloadStreamEnded(&walk.Stream)))
    StopAtDamage(host);
  EndPayloadWalk(&walk);
  if (windowed) CloseOwnFileWindow(&window);

  if (!gInstallReport.Aborted) {
    LogEvent(L"links and registry");
    host.Status(L"正在创建快捷方式...");
    RegisterInstallation();
  }
  WriteInstallRecord();
  RemoveEarlierInstallationElsewhere();
  if (oleStarted) OleUninitialize();
  return 0;
}

void LogDamagedPayload() { LogEvent(L"the payload is damaged or missing: nothing installed"); }
