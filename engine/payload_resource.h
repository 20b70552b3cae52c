// The payload container as a resource of the setup program's own module.
#pragma once

#include "payload_format.h"
#include "resource_ids.h"

// Resource of the payload: type "DAT", id 114, Chinese (PRC).
constexpr int kPayloadResourceId = IDR_PAYLOAD;
constexpr unsigned short kResourceLanguage = SETUP_RESOURCE_LANGUAGE;

// Locates and locks the resource in the program's own module; the bytes are
// the module's memory, not a copy. False when the resource is missing or
// cannot be loaded or holds no count; the container is then empty.
bool OpenPayloadContainer(PayloadContainer* container);

void ClosePayloadContainer(PayloadContainer* container);

// Drops the pages of an entry's data from the process's working set, where
// the system allows it, once the entry has been written.
void ReleasePayloadPages(const PayloadEntry& entry);
