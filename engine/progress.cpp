// Progress arithmetic, kept in double precision on purpose (see header).
#include "progress.h"

int ProgressPosition(int32_t done, int32_t count) {
  if (count <= 0) return 0;
  double share = static_cast<double>(done) / static_cast<double>(count);
  return static_cast<int>(share * 100.0);
}
