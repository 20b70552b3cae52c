// Progress bar positions of the installation.
#pragma once

#include <stdint.h>

// ((done / count) * 100) in double precision, truncated toward zero: the
// bar's default range is 0 to 100. With 100 entries the 29th gives 28,
// since 29 / 100 * 100 comes out just below 29.
int ProgressPosition(int32_t done, int32_t count);

// The pause after an entry paces the bar so that each file's text can be
// read, but the whole installation pauses no more than this: a product of
// thousands of small files would otherwise spend minutes asleep.
constexpr uint32_t kEntryPauseMs = 100;
constexpr uint32_t kPauseBudgetMs = 2000;

// The pause to make after the next entry, taken from what is left of the
// installation's budget in `*pausedMs` (what has been paused so far).
uint32_t TakeEntryPause(uint32_t* pausedMs);
