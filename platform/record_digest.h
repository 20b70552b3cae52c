// The installation record's SHA-256 where only administrators write: the
// product's uninstall entry under HKEY_LOCAL_MACHINE. A record in the
// installation folder that does not match it was not written by the setup.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "text.h"

// Stores the digest of the record `bytes` in the existing key `keyPath`
// under HKEY_LOCAL_MACHINE (value kRecordDigestValue). 0 on success, else
// the system's error number (ERROR_FILE_NOT_FOUND: no such key).
uint32_t StoreRecordDigest(const TextUnit* keyPath, const char* bytes, size_t size);

// Whether the record `bytes` matches the digest stored in `keyPath`: false
// also when none is stored, or it cannot be read or computed.
bool RecordMatchesStoredDigest(const TextUnit* keyPath, const char* bytes, size_t size);
