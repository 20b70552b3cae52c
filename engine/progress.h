// Progress bar positions of the installation.
#pragma once

#include <stdint.h>

// ((done / count) * 100) in double precision, truncated toward zero: the
// bar's default range is 0 to 100. With 100 entries the 29th gives 28,
// since 29 / 100 * 100 comes out just below 29.
int ProgressPosition(int32_t done, int32_t count);
