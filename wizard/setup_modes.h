// The whole setup and the two ways it runs: the wizard or silently.
#pragma once

#include <windows.h>

// Runs the whole setup: the command line, then the wizard (class, frame,
// message loop) or a silent installation. Returns the exit code.
int RunSetup(HINSTANCE instance);

// Before either mode (command_start.cpp): the switches, one setup at a
// time, the log; the switches' choices put into gInstallState, `*silent`
// whether /S asked for the silent mode. -1 to go on, else the exit code
// to end with at once.
int TakeCommandLine(bool* silent);
// A silent installation (silent_setup.cpp), the worker on this thread;
// returns the exit code.
int RunSilentSetup();
// The silent installation's host of the worker: retries and the log.
class InstallHost;
InstallHost& SilentInstallHost();
