// The log of an installation (/LOG=): UTF-8, one line per event with its
// time. Written from the wizard's thread and the worker's; without an open
// log every call does nothing.
#pragma once

#include <stdint.h>

#include "text.h"

// Creates the log at `path`, replacing a file of that name, or with
// `append` adds to the end of it (a second process of one run, the
// uninstaller's copy). False when it cannot be opened (nothing is logged
// then), and when the name is a link, leads through one, or names a file
// that has another name too.
bool OpenSetupLog(const TextUnit* path, bool append = false);

// Closes the log, so another process of the run may append to it.
void CloseSetupLog();

// One line: the parts one after another (null parts left out), cut to
// kLogTextUnits.
void LogEvent(const TextUnit* a, const TextUnit* b = nullptr, const TextUnit* c = nullptr,
              const TextUnit* d = nullptr);
// The same with `number` after the parts, in decimal or as 0x and 8 hex
// digits.
void LogEventNumber(const TextUnit* a, const TextUnit* b, const TextUnit* c, uint32_t number,
                    bool hex = false);
