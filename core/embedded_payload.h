// Where a setup program carries its payload: what taviro-pack writes into
// the program and the setup program reads back.
#pragma once

#include <stdint.h>

#include "resource_ids.h"

// The container: type "DAT", id 114, Chinese (PRC).
constexpr int kPayloadResourceId = IDR_PAYLOAD;
constexpr unsigned short kResourceLanguage = SETUP_RESOURCE_LANGUAGE;

// The container's SHA-256, recorded at pack time beside it as DAT/115.
constexpr int kPayloadDigestResourceId = IDR_PAYLOAD_DIGEST;
constexpr uint32_t kPayloadDigestBytes = 32;
