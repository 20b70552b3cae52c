// Progress positions: double precision, division first, truncated.
#include <gtest/gtest.h>

#include "progress.h"

namespace {

TEST(Progress, PositionsOfThisBuildsThirteenEntries) {
  std::vector<int> positions;
  for (int i = 1; i <= 13; ++i) positions.push_back(ProgressPosition(i, 13));
  EXPECT_EQ(positions, (std::vector<int>{7, 15, 23, 30, 38, 46, 53, 61, 69, 76, 84, 92, 100}));
}

TEST(Progress, TruncatesWhatTheDivisionLeavesJustBelow) {
  struct Case {
    int done, count, position;
  } const cases[] = {{29, 100, 28}, {29, 50, 57}, {57, 100, 56}, {1, 3, 33}, {3, 3, 100},
                     {0, 5, 0},     {1, 0, 0},    {1, -1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressPosition(c.done, c.count), c.position) << c.done << "/" << c.count;
  }
}

}  // namespace
