// The owner of a kernel object against SYSTEM and this process's own.
#include "object_owner.h"

#include <aclapi.h>

// Compares an object's owner SID with SYSTEM and with the owner that this process gives its own
// objects. The second function reads both from the system and leaves the verdict to the first. An
// object owner that cannot be read answers true, while a null `ownOwner` merely drops the second
// comparison.
bool MadeBySystemOrLikeThis(PSECURITY_DESCRIPTOR descriptor, PSID ownOwner) {
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (descriptor == nullptr || !GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
      owner == nullptr || !IsValidSid(owner))
    return true;
  return IsWellKnownSid(owner, WinLocalSystemSid) ||
         (ownOwner != nullptr && IsValidSid(ownOwner) && EqualSid(owner, ownOwner));
}

bool ObjectMadeBySystemOrLikeThis(HANDLE object) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, nullptr, nullptr,
                      nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return true;
  // The token's default owner: what this process's own objects get.
  union {
    TOKEN_OWNER owner;
    unsigned char bytes[sizeof(TOKEN_OWNER) + SECURITY_MAX_SID_SIZE];
  } own;
  HANDLE token = nullptr;
  DWORD size = 0;
  bool known = OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
               GetTokenInformation(token, TokenOwner, &own, sizeof own, &size);
  if (token != nullptr) CloseHandle(token);
  // `own.owner.Owner` points into `own` and the object's owner into `descriptor`, so the
  // descriptor may be freed only after this call.
  bool made = MadeBySystemOrLikeThis(descriptor, known ? own.owner.Owner : nullptr);
  LocalFree(descriptor);
  return made;
}
