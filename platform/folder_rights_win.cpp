// A folder's access list against the groups of every standard user.
#include "folder_rights.h"

#include <aclapi.h>

namespace {

// Write data or add a file, append or add a folder, delete what is in it,
// delete it, change its list or its owner, and the generic forms of those.
constexpr ACCESS_MASK kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD |
                                      DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                      GENERIC_ALL | MAXIMUM_ALLOWED;

bool IsStandardUsersGroup(PSID sid) {
  return IsWellKnownSid(sid, WinWorldSid) || IsWellKnownSid(sid, WinAuthenticatedUserSid) ||
         IsWellKnownSid(sid, WinBuiltinUsersSid) || IsWellKnownSid(sid, WinInteractiveSid);
}

}  // namespace

bool UsersMayChange(PSECURITY_DESCRIPTOR descriptor, FolderUse use) {
  BOOL present = FALSE, defaulted = FALSE;
  PACL list = nullptr;
  if (descriptor == nullptr || !GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) ||
      !present || list == nullptr)
    return true;
  ACCESS_MASK refused = kChangeRights;
  if (use == kFolderParentOfNew) refused &= ~static_cast<ACCESS_MASK>(FILE_ADD_SUBDIRECTORY);
  for (DWORD i = 0; i < list->AceCount; ++i) {
    ACE_HEADER* header = nullptr;
    if (!GetAce(list, i, reinterpret_cast<void**>(&header))) return true;
    // Entries only for what is made inside do not apply to the folder.
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
    if ((allowed->Mask & refused) != 0 && IsStandardUsersGroup(&allowed->SidStart)) return true;
  }
  return false;
}

bool FolderUsersMayChange(const TextUnit* path, FolderUse use) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL list = nullptr;
  if (GetNamedSecurityInfoW(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &list, nullptr, &descriptor) != ERROR_SUCCESS)
    return true;
  bool may = UsersMayChange(descriptor, use);
  LocalFree(descriptor);
  return may;
}
