// The bounded text functions: refusal leaves the destination untouched,
// and nothing is written past a capacity.
#include <gtest/gtest.h>

#include "test_text.h"
#include "text.h"

namespace {

// A destination with guard units after it, pre-filled with a sentinel.
template <size_t N = 8>
struct Guarded {
  TextUnit text[N];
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
    Guarded<> g;
    TextCopy(g.text, u"keep");
    EXPECT_EQ(TextCopy(g.text, c.source), c.fits);
    EXPECT_EQ(Utf8(g.text), c.fits ? Utf16ToUtf8(c.source) : "keep");
    EXPECT_TRUE(g.GuardIntact());
  }
}

TEST(Text, AppendRefusesWithoutChangingTheText) {
  Guarded<> g;
  ASSERT_TRUE(TextCopy(g.text, u"abc"));
  EXPECT_TRUE(TextAppend(g.text, u"defg"));  // 7 units: exactly fills
  EXPECT_EQ(Utf8(g.text), "abcdefg");
  EXPECT_FALSE(TextAppend(g.text, u"h"));
  EXPECT_EQ(Utf8(g.text), "abcdefg");
  EXPECT_TRUE(TextAppend(g.text, u""));
  EXPECT_TRUE(g.GuardIntact());

  // A destination with no terminator inside its capacity is refused too.
  Guarded<> raw;
  EXPECT_FALSE(TextAppend(raw.text, u""));
  EXPECT_TRUE(raw.GuardIntact());
}

TEST(Text, CopyCutKeepsWhatFitsAndNeverSplitsASurrogatePair) {
  Guarded<> g;
  EXPECT_EQ(TextCopyCut(g.text, u"123456789"), 7u);
  EXPECT_EQ(Utf8(g.text), "1234567");
  // U+20000 is a surrogate pair; cut after 7 units it would be split.
  EXPECT_EQ(TextCopyCut(g.text, u"123456\U00020000"), 6u);
  EXPECT_EQ(Utf8(g.text), "123456");
  EXPECT_EQ(TextCopyCut(g.text, u"12345\U00020000"), 7u);
  EXPECT_EQ(Utf8(g.text), "12345\xF0\xA0\x80\x80");
  EXPECT_TRUE(g.GuardIntact());
}

// A name too long for its sentence keeps its beginning and its ending;
// the sentence keeps its own ending.
TEST(Text, FormatNameShortensTheNameInItsMiddle) {
  struct Case {
    const char16_t* before;
    const char16_t* name;
    const char16_t* after;
    const char* shown;  // in 12 units and the NUL
  } const cases[] = {
      {u"<<", u"", u">>", "<<>>"},
      {u"<<", u"abcdefgh", u">>", "<<abcdefgh>>"},    // exactly fills
      {u"<<", u"abcdefghi", u">>", "<<abcd…ghi>>"},  // one too many
      {u"写文件", u"a-very-long-name.dll", u"失败", "写文件a-v…dll失败"},
      // Never half a surrogate pair at either end of what is kept.
      {u"<<", u"abc\U00020000defghij", u">>", "<<abc…hij>>"},
      {u"<<", u"abcdefgh\U00020000ij", u">>", "<<abcd…ij>>"},
      // Just room for two ends and the ellipsis; then none: cut at the capacity.
      {u"12345678", u"abcdef", u"9", "12345678a…f9"},
      {u"123456789", u"abcdef", u"9", "123456789abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.name));
    Guarded<13> g;
    TextFormatName(g.text, c.before, c.name, c.after);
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
