// Folders made with a protected access list.
#include <windows.h>
#include <sddl.h>

#include "file_system.h"
#include "protected_folder.h"

// OICI: the files and folders made inside inherit the same entries; "P":
// nothing is inherited from the parent (a drive root lets every user
// modify what is made below it).
const TextUnit kPrivateFolderSddl[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;GRGX;;;IU)";
const TextUnit kInstallFolderSddl[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;GRGX;;;BU)";

namespace {

int __stdcall CreateFolderWith(const TextUnit* path, void* securityAttributes) {
  return CreateDirectoryW(path, static_cast<SECURITY_ATTRIBUTES*>(securityAttributes));
}

}  // namespace

FolderCreation gFolderCreation = CreateFolderWith;

uint32_t CreateProtectedFolder(const TextUnit* path, const TextUnit* sddl) {
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, nullptr, FALSE};
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                            &attributes.lpSecurityDescriptor, nullptr))
    return GetLastError() != 0 ? GetLastError() : ERROR_INVALID_PARAMETER;
  uint32_t error = 0;
  if (!gFolderCreation(path, &attributes)) error = GetLastError() != 0 ? GetLastError() : ERROR_ACCESS_DENIED;
  LocalFree(attributes.lpSecurityDescriptor);
  return error;
}

bool EnsureInstallFolder(const TextUnit* installDir) {
  TextUnit folder[kPathCopyUnits];
  if (!TextCopy(folder, installDir)) return false;
  size_t n = TextLength(folder, kPathCopyUnits);
  while (n > 0 && folder[n - 1] == L'\\') folder[--n] = 0;
  if (n < 4 || folder[1] != L':' || folder[2] != L'\\') return false;  // not a path NormalizeInstallDir took
  // Level by level below the drive's root: those that exist are passed
  // over; from the first one missing on, each is made here, with the list.
  // A level that turns up made meanwhile is someone else's: refused.
  bool making = false;
  for (size_t i = 4; i <= n; ++i) {
    if (i < n && folder[i] != L'\\') continue;
    if (folder[i - 1] == L'\\') continue;  // a doubled separator
    TextUnit kept = folder[i];
    folder[i] = 0;
    if (making || !FolderExists(folder)) {
      making = true;
      if (CreateProtectedFolder(folder, kInstallFolderSddl) != 0) return false;
      SetFileAttributesW(folder, FILE_ATTRIBUTE_NORMAL);
    }
    folder[i] = kept;
  }
  return FolderExists(folder);
}
