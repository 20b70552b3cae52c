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

// Takes the pages of `size` bytes out of the process's working set where the
// system allows it; the bytes stay readable.
void DropFromWorkingSet(const uint8_t* bytes, uint32_t size);

// Drops the pages of an entry's data from the working set once the entry has
// been written, discarding them where that is the only way (its bytes are
// not to be read again).
void ReleasePayloadPages(const PayloadEntry& entry);

// The program's own container, opened and checked whole on the first call
// (layout, sizes and names): null when it is missing or damaged. Later calls
// return the same checked container without looking again. The first call
// comes before any second thread exists (the start of the setup program,
// or the worker where it runs alone), so no lock is needed.
const PayloadContainer* CheckedPayload();
