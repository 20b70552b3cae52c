// Identifiers of the setup program's resources, shared by the resource
// script and the code. Plain defines: the resource compiler reads them too.
#pragma once

// Every resource carries the language Chinese (PRC).
#define SETUP_RESOURCE_LANGUAGE 2052

#define IDR_PAYLOAD 114  // type "DAT": the product's files
