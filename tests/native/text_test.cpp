// The bounded text functions: refusal leaves the destination untouched,
// and nothing is written past a capacity.
#include <gtest/gtest.h>

#include "test_text.h"
#include "text.h"

namespace {

// A destination with guard units after it, pre-filled with a sentinel.
struct Guarded {
  TextUnit text[8];
  TextUnit guard[4];
  Guarded() {
    for (TextUnit& u : text) u = 0xBEEF;
    for (TextUnit& u : guard) u = 0xBEEF;
  }
  bool GuardIntact() const {
    for (TextUnit u : guard)
      if (u != 0xBEEF) return false;
    return true;
  }
};

TEST(Text, CopyTakesWholeTextsAndRefusesTooLong) {
  struct Case {
    const char16_t* source;
    bool fits;
  } const cases[] = {{u"", true}, {u"abc", true}, {u"1234567", true}, {u"12345678", false},
                     {u"123456789abc", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.source));
    Guarded g;
    TextCopy(g.text, u"keep");
    EXPECT_EQ(TextCopy(g.text, c.source), c.fits);
    EXPECT_EQ(Utf8(g.text), c.fits ? Utf16ToUtf8(c.source) : "keep");
    EXPECT_TRUE(g.GuardIntact());
  }
}

TEST(Text, AppendRefusesWithoutChangingTheText) {
  Guarded g;
  ASSERT_TRUE(TextCopy(g.text, u"abc"));
  EXPECT_TRUE(TextAppend(g.text, u"defg"));  // 7 units: exactly fills
  EXPECT_EQ(Utf8(g.text), "abcdefg");
  EXPECT_FALSE(TextAppend(g.text, u"h"));
  EXPECT_EQ(Utf8(g.text), "abcdefg");
  EXPECT_TRUE(TextAppend(g.text, u""));
  EXPECT_TRUE(g.GuardIntact());

  // A destination with no terminator inside its capacity is refused too.
  Guarded raw;
  EXPECT_FALSE(TextAppend(raw.text, u""));
  EXPECT_TRUE(raw.GuardIntact());
}

TEST(Text, CopyCutKeepsWhatFitsAndNeverSplitsASurrogatePair) {
  Guarded g;
  EXPECT_EQ(TextCopyCut(g.text, u"123456789"), 7u);
  EXPECT_EQ(Utf8(g.text), "1234567");
  // U+20000 is a surrogate pair; cut after 7 units it would be split.
  EXPECT_EQ(TextCopyCut(g.text, u"123456\U00020000"), 6u);
  EXPECT_EQ(Utf8(g.text), "123456");
  EXPECT_EQ(TextCopyCut(g.text, u"12345\U00020000"), 7u);
  EXPECT_EQ(Utf8(g.text), "12345\xF0\xA0\x80\x80");
  EXPECT_TRUE(g.GuardIntact());
}

TEST(Text, FormatNameCutsAtTheCapacity) {
  struct Case {
    const char16_t* name;
    const char* shown;
  } const cases[] = {
      {u"", "<<>>"},
      {u"abc", "<<abc>>"},     // 7 units and the NUL: exactly fills 8
      {u"abcd", "<<abcd>"},    // the last '>' is cut
      {u"abcdef", "<<abcde"},  // the name is cut, the suffix gone

  };
  for (const Case& c : cases) {
    Guarded g;
    TextFormatName(g.text, u"<<", c.name, u">>");
    EXPECT_EQ(Utf8(g.text), c.shown);
    EXPECT_TRUE(g.GuardIntact());
  }
}

TEST(Text, EqualIsExactAndCaseSensitive) {
  EXPECT_TRUE(TextEqual(u"vcredist_x86.exe", u"vcredist_x86.exe"));
  EXPECT_FALSE(TextEqual(u"vcredist_x86.exe", u"VCREDIST_X86.EXE"));
  EXPECT_FALSE(TextEqual(u"abc", u"abcd"));
  EXPECT_FALSE(TextEqual(u"abcd", u"abc"));
  EXPECT_TRUE(TextEqual(u"", u""));
}

}  // namespace
