// The payload container as a resource of the setup program's own module.
#pragma once

#include "payload_format.h"

// Resource of the payload: type "DAT", id 114, Chinese (PRC).
constexpr int kPayloadResourceId = 114;
constexpr unsigned short kResourceLanguage = 2052;

// Locates and locks the resource in the program's own module; the bytes are
// the module's memory, not a copy. False when the resource is missing or
// cannot be loaded or holds no count; the container is then empty.
bool OpenPayloadContainer(PayloadContainer* container);

void ClosePayloadContainer(PayloadContainer* container);
