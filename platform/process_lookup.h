// Finding a running process by its executable's file name.
#pragma once

#include <stdint.h>

#include "text.h"

// The id of a running process whose executable's file name equals `name`
// exactly (case-sensitive) and that was created at or after `since`
// (FILETIME units, UTC; 0: any): those a process started then may have
// handed over to. A process whose creation time cannot be read counts as
// one of them. From a fresh snapshot; -1 when there is none.
int32_t FindProcessByNameSince(const TextUnit* name, uint64_t since);
