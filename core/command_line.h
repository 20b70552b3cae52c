// The switches of the setup program and of the uninstaller, read once at
// the start into a plain record of choices. Portable: no Win32.
//
//   /S            silent: no window, no box
//   /D=FOLDER     the installation folder: last on the line, the rest of the
//                 line taken whole (spaces allowed, no quotes)
//   /GROUP=NAME   the Start-menu group
//   /NODESKTOP    no desktop link
//   /LOG=FILE     a log of the installation
//   /?            the usage
// Names in any case, after "/" or "-"; a value with spaces may stand in
// double quotes (except that of /D=). The uninstaller takes /S, /LOG= and
// /? alone.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "capacities.h"
#include "text.h"

constexpr size_t kLogPathUnits = 260;  // MAX_PATH
// No command line of Windows is longer; one that is, is refused.
constexpr size_t kCommandLineScanUnits = 32768;

// A switch's value: given or not, and whether it fit `Text` (a value that
// does not fit is not cut: `Text` is empty then, and the value is refused
// where it is checked).
template <size_t Units>
struct SwitchValue {
  bool Given;
  bool Fits;
  TextUnit Text[Units];
};

struct SetupOptions {
  bool Silent;
  bool Usage;
  bool NoDesktop;
  SwitchValue<kInstallDirUnits> Folder;  // "\" appended where missing
  SwitchValue<kGroupNameUnits> Group;
  SwitchValue<kLogPathUnits> Log;
};

// Which switches a program takes.
enum SwitchBits : uint32_t {
  kSwitchSilent = 1u << 0,
  kSwitchUsage = 1u << 1,
  kSwitchNoDesktop = 1u << 2,
  kSwitchGroup = 1u << 3,
  kSwitchLog = 1u << 4,
  kSwitchFolder = 1u << 5,
};
constexpr uint32_t kSetupSwitches =
    kSwitchSilent | kSwitchUsage | kSwitchNoDesktop | kSwitchGroup | kSwitchLog | kSwitchFolder;
constexpr uint32_t kUninstallerSwitches = kSwitchSilent | kSwitchUsage | kSwitchLog;

// The arguments of a whole command line as the system gives it: what
// follows the program's name (quoted or not) and the blanks after it.
const TextUnit* SkipProgramName(const TextUnit* commandLine);

// Reads `arguments` into `options` (every field set), taking the switches
// of `accepted`. False for a bad command line: an unknown switch (one not
// accepted among them), a word that is no switch, a switch without the
// value it takes or with one it does not take, an unclosed quote, or a
// line beyond kCommandLineScanUnits; `options` is then empty but for
// Silent, which tells whether the line asked for /S anywhere.
bool ParseCommandLine(const TextUnit* arguments, SetupOptions* options,
                      uint32_t accepted = kSetupSwitches);
