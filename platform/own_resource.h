// The resources of the setup program's own module, in the setup's
// language: the payload, its digest, the licence.
#pragma once

#include <stdint.h>

// Finds, loads and locks resource `id` of `type`: its bytes are the
// module's memory, not a copy, `*size` their number. Null where the
// resource is missing or cannot be loaded or locked. `*handle`, where
// asked for, is what FreeResource takes.
const uint8_t* LockOwnResource(const wchar_t* type, int id, uint32_t* size,
                               void** handle = nullptr);

// Takes the pages of `size` bytes out of the process's working set where the
// system allows it; the bytes stay readable.
void DropFromWorkingSet(const uint8_t* bytes, uint32_t size);
