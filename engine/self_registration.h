// Self-registration of a written library: its DllRegisterServer, called as
// regsvr32 calls it. The installation worker's thread only, with COM set up.
#pragma once

#include "text.h"

// Loads the library `path` with its own folder first in the search for
// its dependencies and calls its DllRegisterServer; `fileName` names it in
// the report. True when it answered S_OK; otherwise a failed item.
bool SelfRegister(const TextUnit* path, const TextUnit* fileName);
