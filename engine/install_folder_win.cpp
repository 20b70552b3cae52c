// The installation folder against the file system: drive or share, files on
// the way, the payload's longest paths and its size.
#include <windows.h>

#include "earlier_installation.h"
#include "earlier_removal.h"
#include "folder_rights.h"
#include "file_system.h"
#include "install_choices.h"
#include "install_folder.h"
#include "install_recorder.h"
#include "payload_resource.h"
#include "protected_folder.h"
#include "setup_log.h"
#include "setup_profile.h"
#include "target_path.h"

namespace {

// Present, reachable, and not a CD or DVD drive (which the setup program
// could not write).
bool RootIsUsable(const wchar_t* root) {
  if (root[0] != L'\\') {
    UINT type = GetDriveTypeW(root);
    if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN || type == DRIVE_CDROM) return false;
  }
  DWORD attributes = GetFileAttributesW(root);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool OnVolumeOf(const wchar_t* folder, const wchar_t* other) {
  wchar_t a[MAX_PATH], b[MAX_PATH];
  return GetVolumePathNameW(folder, a, MAX_PATH) && GetVolumePathNameW(other, b, MAX_PATH) &&
         lstrcmpiW(a, b) == 0;
}

// What the payload writes on the volume of `folder`: its install-folder
// entries, and the system-folder and current-folder entries where those
// folders share that volume.
uint64_t NeededOnVolumeOf(const wchar_t* folder, const PayloadSummary* payload) {
  if (payload == nullptr) return 0;
  const PayloadNeeds& needs = payload->Needs;
  uint64_t needed = needs.InstallDirBytes;
  wchar_t other[MAX_PATH];
  UINT n = GetSystemDirectoryW(other, MAX_PATH);
  if (needs.SystemDirBytes != 0 && n > 0 && n < MAX_PATH && OnVolumeOf(folder, other))
    needed += needs.SystemDirBytes;
  DWORD m = GetCurrentDirectoryW(MAX_PATH, other);
  if (needs.CurrentDirBytes != 0 && m > 0 && m < MAX_PATH && OnVolumeOf(folder, other))
    needed += needs.CurrentDirBytes;
  return needed;
}

// `folder` is `base` or lies below it, compared as the file system
// compares names.
bool WithinFolder(const wchar_t* folder, const wchar_t* base) {
  size_t n = TextLength(base, MAX_PATH);
  while (n > 0 && base[n - 1] == L'\\') --n;
  return n > 0 && TextLength(folder, MAX_PATH) >= n &&
         CompareStringOrdinal(folder, static_cast<int>(n), base, static_cast<int>(n), TRUE) ==
             CSTR_EQUAL &&
         (folder[n] == 0 || folder[n] == L'\\');
}

// The Windows folder and what is below it: the system's files, which no
// product's own belong among. `existing` is the part of the folder that
// exists, its short names spelt out as well.
bool InWindowsFolder(const wchar_t* folder, const wchar_t* existing) {
  wchar_t windows[MAX_PATH], longer[MAX_PATH];
  UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  DWORD m = existing[0] != 0 ? GetLongPathNameW(existing, longer, MAX_PATH) : 0;
  return WithinFolder(folder, windows) || (m > 0 && m < MAX_PATH && WithinFolder(longer, windows));
}

// A share, or a drive that stands for one: whoever serves it decides who
// may change what is installed there.
bool OnNetwork(const wchar_t* root) {
  return root[0] == L'\\' || GetDriveTypeW(root) == DRIVE_REMOTE;
}

}  // namespace

InstallFolderVerdict CheckInstallFolder(const TextUnit* installDir, const PayloadSummary* payload,
                                        FolderSpace* space) {
  wchar_t probe[kInstallDirUnits];
  if (!TextCopy(probe, installDir)) return kFolderInvalid;
  size_t n = TextLength(probe, kInstallDirUnits);
  size_t rootLength = InstallDirRootLength(probe);
  if (rootLength < 3 || rootLength > n) return kFolderInvalid;

  wchar_t kept = probe[rootLength];
  probe[rootLength] = 0;
  bool network = OnNetwork(probe);
  bool rootUsable = !network && RootIsUsable(probe);
  probe[rootLength] = kept;
  if (network) return kFolderSystem;
  if (!rootUsable) return kFolderInvalid;
  if (IsInstallDirRoot(probe)) return kFolderRoot;

  // Level by level below the root: a file on the way refuses the folder;
  // the deepest folder that exists is where the free space is read.
  size_t existing = rootLength;
  for (size_t i = rootLength; i < n; ++i) {
    if (probe[i] != L'\\' || probe[i - 1] == L'\\') continue;
    probe[i] = 0;
    DWORD attributes = GetFileAttributesW(probe);
    probe[i] = L'\\';
    if (attributes == INVALID_FILE_ATTRIBUTES) break;  // nothing deeper exists
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return kFolderInvalid;
    existing = i + 1;
  }

  // The deepest folder that exists, without its "\" (a root keeps its own).
  wchar_t deepest[kInstallDirUnits];
  TextCopy(deepest, probe);
  deepest[existing > rootLength ? existing - 1 : existing] = 0;
  if (InWindowsFolder(probe, deepest)) return kFolderSystem;
  // Files an elevated setup writes, and the uninstaller it registers, go
  // where no standard user can rename, replace or add to them: into a
  // folder that grants them nothing of that, or a new one made with the
  // setup's own list in a folder where they cannot remove it.
  if (FolderUsersMayChange(deepest, existing >= n ? kFolderUsedAsIs : kFolderParentOfNew))
    return kFolderUsersMayChange;

  if (!InstallDirTargetsFit(payload, installDir)) return kFolderTooLong;

  probe[existing] = 0;  // that folder, with its "\"
  ULARGE_INTEGER available;
  // Space that cannot be read refuses nothing: the writes will tell.
  if (!GetDiskFreeSpaceExW(probe, &available, nullptr, nullptr)) return kFolderUsable;
  uint64_t needed = NeededOnVolumeOf(probe, payload);
  if (needed > available.QuadPart) {
    space->Needed = needed;
    space->Available = available.QuadPart;
    return kFolderNoSpace;
  }
  return kFolderUsable;
}

void DefaultInstallFolder(TextUnit (&folder)[kInstallDirUnits]) {
  // An upgrade goes where the product is.
  EarlierInstallation earlier;
  ReadEarlierInstallation(&earlier);
  if (earlier.HasFolder && TextCopy(folder, earlier.InstallDir)) return;
  folder[0] = 0;
  UINT n = GetWindowsDirectoryW(folder, kInstallDirUnits);
  if (n == 0 || n >= kInstallDirUnits) folder[0] = 0;
  if (TextLength(folder, kInstallDirUnits) > 3) folder[3] = 0;
  TextAppend(folder, gSetupProfile.DefaultFolderTail);
}

InstallFolderVerdict AcceptInstallFolder(const TextUnit* typed,
                                         TextUnit (&folder)[kInstallDirUnits], FolderSpace* space) {
  if (!NormalizeInstallDir(typed, folder)) return kFolderInvalid;
  return CheckInstallFolder(folder, CheckedPayloadSummary(), space);
}

bool PrepareInstallFolder(size_t* existing) {
  const TextUnit* dir = gInstallState.InstallDir;
  *existing = ExistingFolderUnits(dir);
  bool made = EnsureInstallFolder(dir);
  RecordCreatedFolders(dir, *existing);
  if (!made) {
    LogEvent(L"the installation folder could not be made: ", dir);
    return false;
  }
  // An earlier installation in another folder goes once this one is whole.
  TakeEarlierInstallationElsewhere();
  return true;
}
