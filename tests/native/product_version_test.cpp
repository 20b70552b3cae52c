// Product versions: what is read as one, and how two compare.
#include <gtest/gtest.h>

#include "product_version.h"

namespace {

TEST(ProductVersion, ReadsOneToFourNumbersAndNothingElse) {
  struct Case {
    const char16_t* text;
    bool good;
    // Slots past the parsed count are expected to be zero, so "1.10.3" gives {1, 10, 3, 0}.
    uint16_t numbers[kVersionNumbers];
    // Tells "2" from "2.0": both give {2, 0, 0, 0}, but the counts are 1 and 2.
    uint32_t count;
  } const cases[] = {
      {u"2", true, {2, 0, 0, 0}, 1},
      {u"2.0", true, {2, 0, 0, 0}, 2},
      {u"1.10.3", true, {1, 10, 3, 0}, 3},
      {u"65535.0.00007.65535", true, {65535, 0, 7, 65535}, 4},
      {u"0", true, {0, 0, 0, 0}, 1},
      {u"", false, {}, 0},
      {u".", false, {}, 0},
      {u"2.", false, {}, 0},
      {u".2", false, {}, 0},
      {u"2..0", false, {}, 0},
      {u"1.2.3.4.5", false, {}, 0},
      {u"65536", false, {}, 0},
      {u"000001", false, {}, 0},  // six digits
      {u"99999999999", false, {}, 0},
      {u"2.0 ", false, {}, 0},
      {u" 2.0", false, {}, 0},
      {u"-1", false, {}, 0},
      {u"+1", false, {}, 0},
      {u"2.0b", false, {}, 0},
      {u"2,0", false, {}, 0},
      {u"\uFF12.0", false, {}, 0},  // a full-width digit
  };
  for (const Case& c : cases) {
    ProductVersion v;
    // Names the row by its index from 0, found by pointer subtraction, since several texts are
    // empty or differ only by a space.
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    ASSERT_EQ(ParseProductVersion(c.text, &v), c.good);
    // Refused rows stop here, so their {} and 0 are placeholders; what a failed parse leaves in v
    // is not checked.
    if (!c.good) continue;
    EXPECT_EQ(v.Count, c.count);
    for (size_t i = 0; i < kVersionNumbers; ++i) EXPECT_EQ(v.Numbers[i], c.numbers[i]) << i;
  }
}

// Number by number, not as text: 1.10 is newer than 1.9, 2.0 is 2.0.0.0.
TEST(ProductVersion, ComparesNumberByNumber) {
  struct Case {
    const char16_t *a, *b;
    // Only the sign expected from the comparison: -1 when a is older, 0 when equal, 1 when a is
    // newer.
    int order;
  } const cases[] = {
      {u"1.0", u"1.1", -1},       {u"1.1", u"1.0", 1},         {u"1.1", u"1.1", 0},
      {u"1.9", u"1.10", -1},      {u"2", u"10", -1},           {u"2.0", u"2.0.0.0", 0},
      {u"2", u"2.0.0.1", -1},     {u"2.0.0.1", u"2", 1},       {u"1.65535", u"2.0", -1},
      {u"3.1.4", u"3.1.4.0", 0},  {u"3.1.4", u"3.1.40", -1},   {u"0.0.0.1", u"0", 1},
      {u"65535.65535.65535.65535", u"65535.65535.65535.65534", 1},
  };
  for (const Case& c : cases) {
    ProductVersion a, b;
    ASSERT_TRUE(ParseProductVersion(c.a, &a)) << c.a;
    ASSERT_TRUE(ParseProductVersion(c.b, &b)) << c.b;
    int order = CompareProductVersions(a, b);
    // Reduces the result to its sign, so the comparison may return any magnitude: 5 becomes 1 - 0
    // = 1, and -5 becomes 0 - 1 = -1.
    EXPECT_EQ((order > 0) - (order < 0), c.order) << "case " << (&c - cases);
  }
}

}  // namespace
