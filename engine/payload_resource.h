// The payload container as a resource of the setup program's own module.
#pragma once

#include "embedded_payload.h"
#include "payload_format.h"
#include "payload_stream.h"

// Locates and locks the resource in the program's own module; the bytes are
// the module's memory, not a copy: the container itself when stored, its
// packed form otherwise (payload_stream.h). False when the resource is
// missing or cannot be loaded or is shorter than 4 bytes; the container is
// then empty.
bool OpenPayloadContainer(PayloadContainer* container);

void ClosePayloadContainer(PayloadContainer* container);

// Drops the pages of an entry's data from the working set once the entry has
// been written, discarding them where that is the only way (its bytes are
// not to be read again).
void ReleasePayloadPages(const PayloadEntry& entry);

// Pages of the process's own, for the dictionary of a packed payload.
extern const PayloadMemory kPayloadPages;

// Resource bytes `begin` to `end` out of the working set once the decoder
// has read them (never discarded: a write made again reads them again).
void DropPayloadInput(const PayloadContainer& payload, uint32_t begin, uint32_t end);

// The payload as embedded, and what the pages need to know of it.
struct CheckedPayloadRecord {
  PayloadContainer Embedded;
  PayloadSummary Summary;
};

// The program's own payload, opened and checked on the first call: a stored
// container whole (CheckEmbeddedPayload, which reads only its headers), a
// packed one by its header and index (SummarizePackedIndex); its entries
// are checked as the worker decodes them. Null when the payload is missing
// or damaged. Later calls return the same record without looking again.
// Whatever thread makes the first call, no other may call before it
// returns.
const CheckedPayloadRecord* CheckedPayload();

// The summary of the program's payload; null when it is missing or damaged.
const PayloadSummary* CheckedPayloadSummary();
