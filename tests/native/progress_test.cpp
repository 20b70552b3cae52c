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

// Each entry pauses 100 ms until the installation has paused 2 s in all:
// this build's 13 entries keep their 1.3 s, larger products stop pausing.
TEST(Progress, PausesStayWithinTheBudget) {
  struct Case {
    int entries;
    uint32_t total, last;
  } const cases[] = {{1, 100, 100}, {13, 1300, 100}, {20, 2000, 100}, {21, 2000, 0},
                     {5000, 2000, 0}};
  for (const Case& c : cases) {
    uint32_t paused = 0, total = 0, last = 0;
    for (int i = 0; i < c.entries; ++i) total += last = TakeEntryPause(&paused);
    EXPECT_EQ(total, c.total) << c.entries << " entries";
    EXPECT_EQ(paused, c.total) << c.entries << " entries";
    EXPECT_EQ(last, c.last) << c.entries << " entries";
  }
}

}  // namespace
