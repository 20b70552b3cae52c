// The runtime installer the payload carries: started from the private
// folder, waited for with whatever it hands over to, its exit code read
// into the installation report. The installation worker's thread only.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "install_host.h"
#include "text.h"

// The runtime installer the worker started: its own process, and when it
// was started, so that only processes it hands over to are waited for.
struct RuntimeInstaller {
  bool started;        // and not yet waited for to the end
  HANDLE process;      // null once waited for, or when the shell gave none
  uint64_t startTime;  // FILETIME units, taken just before the start
};

// Starts the written runtime installer `path` in the private folder
// `folder`, with the product's quiet arguments where `quiet` (nobody
// watches); one that cannot be started is a failed item.
void StartRuntimeInstaller(const TextUnit* path, const TextUnit* folder, HWND owner, bool quiet,
                           RuntimeInstaller* runtime);

// Waits until the started runtime installer, and any process of its name
// it handed over to, has ended; its exit code goes into the report. Does
// nothing when none was started. The host hears when the wait begins and
// ends (InstallHost::RuntimeWait).
void WaitForRuntimeInstaller(RuntimeInstaller* runtime, InstallHost& host);
