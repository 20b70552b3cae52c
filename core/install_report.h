// What went wrong during an installation: every failed item with its
// reason, whether the runtime installer asks for a restart, whether the user
// stopped the installation. The worker writes it; the finish page reads it
// once the worker is done (the worker's last message orders the two).
#pragma once

#include <stdint.h>

#include "text.h"

enum FailureReason : int32_t {
  kFailWrite,            // Code: the system's error number
  kFailWriteAborted,     // the same, and the user stopped the installation there
  kFailLoad,             // a library to register could not be loaded; Code: error number
  kFailNoRegisterEntry,  // loaded, but it has no DllRegisterServer
  kFailRegisterResult,   // DllRegisterServer did not return S_OK; Code: its HRESULT
  kFailRuntimeStart,     // the runtime installer could not be started; Code: error number
  kFailRuntimeExit,      // it ended with a failure; Code: its exit code
  kFailLink,             // a shortcut was not written; Name: the link; Code: HRESULT or 0
  kFailRegistry,         // a registry key or value was not written; Name: the key; Code: error
  kFailSchemeTaken,      // the URL scheme belongs to another program: left alone; Name: the scheme
};

constexpr size_t kReportItems = 5;        // items kept by name; later ones are only counted
constexpr size_t kReportNameUnits = 200;  // a payload FileName
constexpr size_t kReportLineUnits = 64;   // one item as the finish page shows it
constexpr size_t kFinishTextUnits = 1024;

struct FailureItem {
  TextUnit Name[kReportNameUnits];
  FailureReason Reason;
  uint32_t Code;
};

struct InstallReport {
  FailureItem Items[kReportItems];
  int32_t FailureCount;  // every failure recorded, also those beyond Items
  bool RestartNeeded;    // the runtime installer asks for it
  int32_t ReplacedAtRestart;  // files in use that the next restart replaces
  bool Aborted;
};

extern InstallReport gInstallReport;

// Keeps the item by name while there is room (the name cut to its
// capacity), and counts it in any case.
void RecordFailure(InstallReport* report, const TextUnit* name, FailureReason reason,
                   uint32_t code);

// Exit codes of the setup program.
constexpr int kExitInstalled = 0;
constexpr int kExitNothingInstalled = 1;  // damaged payload, the wizard could not start, a refused switch
constexpr int kExitIncomplete = 2;        // installed in part, or left while waiting
constexpr int kExitCancelled = 1602;      // left by the user before the installation
constexpr int kExitAnotherSetup = 1618;   // another setup is running
constexpr int kExitNewerInstalled = 1638; // a newer version is installed
constexpr int kExitBadCommandLine = 1639;
constexpr int kExitRestartNeeded = 3010;  // installed; the computer must be restarted

bool InstallIncomplete(const InstallReport& report);
// The runtime installer asks for a restart, or files wait for one.
bool RestartToCome(const InstallReport& report);
// A failure outweighs a restart to come.
int InstallExitCode(const InstallReport& report);

enum RuntimeOutcome { kRuntimeSucceeded, kRuntimeNeedsRestart, kRuntimeFailed };

// 0 and 1638 (a newer version is present) succeed; 3010 and 1641 succeed
// with a restart to come; every other code is a failure.
RuntimeOutcome InterpretRuntimeExitCode(uint32_t code);

// The failure box's second line for a write that failed with `code`:
// what helps for that reason, or null where the user can do nothing.
const TextUnit* WriteFailureAdvice(uint32_t code);

// One item as the finish page lists it: the name (shortened in its middle
// when the line would not fit) and its reason.
void ComposeFailureLine(const FailureItem& item, TextUnit* dest, size_t capacity);

// The finish page's text. Nothing failed: `complete` (the page's own
// text). Otherwise the headline and the items, one a line, as many as fit
// the capacity and the kept items, then "等 N 项" with the whole count when
// some are left out. A restart to come adds its sentence in either case:
// for files it replaces, the installation's; else the runtime's.
void ComposeFinishText(const InstallReport& report, const TextUnit* complete, TextUnit* dest,
                       size_t capacity);
