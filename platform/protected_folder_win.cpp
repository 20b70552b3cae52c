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
  if (FolderExists(installDir)) return true;
  TextUnit folder[kPathCopyUnits];
  if (!TextCopy(folder, installDir)) return false;
  size_t n = TextLength(folder, kPathCopyUnits);
  while (n > 0 && folder[n - 1] == L'\\') folder[--n] = 0;
  size_t parent = n;
  while (parent > 0 && folder[parent - 1] != L'\\') --parent;
  if (parent == 0) return false;  // not a path NormalizeInstallDir took
  TextUnit kept = folder[parent];
  folder[parent] = 0;
  EnsureFolderPath(folder);  // the parents, as any other folder is made
  folder[parent] = kept;
  if (CreateProtectedFolder(folder, kInstallFolderSddl) == 0)
    SetFileAttributesW(folder, FILE_ATTRIBUTE_NORMAL);
  return FolderExists(folder);
}
