// The installation worker: extracts the payload, integrates the product,
// writes the record, reporting to and asking its host (install_host.h).
#pragma once

#include <stddef.h>

#include "install_host.h"

constexpr size_t kStatusTextUnits = 200;
constexpr size_t kFailureTextUnits = 100;

// The whole installation, on the caller's thread. 0 once it has run (the
// report tells how it went); else the exit code when nothing was installed:
// the payload is missing or damaged (1), or the host gave up while
// programs of the folder ran (1602).
int RunInstallation(InstallHost& host);

// The log's line for a missing or damaged payload, found here or before
// the worker runs.
void LogDamagedPayload();
