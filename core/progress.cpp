// Progress arithmetic, kept in double precision on purpose (see header).
#include "progress.h"

int ProgressPosition(int32_t done, int32_t count) {
  if (count <= 0) return 0;
  double share = static_cast<double>(done) / static_cast<double>(count);
  return static_cast<int>(share * 100.0);
}

uint32_t TakeEntryPause(uint32_t* pausedMs) {
  uint32_t left = *pausedMs < kPauseBudgetMs ? kPauseBudgetMs - *pausedMs : 0;
  uint32_t pause = left < kEntryPauseMs ? left : kEntryPauseMs;
  *pausedMs += pause;
  return pause;
}
