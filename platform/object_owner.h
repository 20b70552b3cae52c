// Who made a named object another process may have made first: only the
// system, or a process of the same rights as this one, is taken at its word.
#pragma once

#include <windows.h>

// Whether the object whose descriptor is `descriptor` (holding at least its
// owner) was made by the system (SYSTEM) or with `ownOwner`, the owner this
// process's token gives the objects it makes (Administrators, for an
// elevated process). An owner that cannot be read counts as one of those:
// a system that keeps none (Wine reports none) runs as before.
bool MadeBySystemOrLikeThis(PSECURITY_DESCRIPTOR descriptor, PSID ownOwner);

// The same for the kernel object `object`, against this process's token.
// An object whose descriptor cannot be read counts as one of those.
bool ObjectMadeBySystemOrLikeThis(HANDLE object);
