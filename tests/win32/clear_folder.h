// Clearing a folder. The setup program never clears one (an earlier
// installation's other files stay where they are), so this lives with the
// tests alone, beside the tests of its rules.
#pragma once

#include "text.h"

constexpr size_t kListingPatternUnits = 256;

// Deletes every file below `folder` (no trailing separator), at all depths,
// leaving the folders. Returns 0 when a deletion at this level failed (the
// level stops there), else 1; 1 also when the folder cannot be listed or
// its listing pattern does not fit 255 units (nothing deleted).
int ClearFolder(const TextUnit* folder);
