// The setup log's lines: time, UTF-8, one line per event, within capacity.
#include <gtest/gtest.h>

#include <string>

#include "log_line.h"
#include "test_text.h"

namespace {

const LogTime kTime = {2026, 3, 7, 9, 5, 2, 41};

std::string Line(const std::u16string& text, size_t capacity = kLogLineBytes) {
  std::string out(capacity + 8, '\x7F');  // guard bytes past the capacity
  size_t n = ComposeLogLine(kTime, text.c_str(), &out[0], capacity);
  EXPECT_EQ(out.substr(capacity), std::string(8, '\x7F')) << "written past the capacity";
  return out.substr(0, n);
}

TEST(LogLine, TimeTextAndLineBreak) {
  struct Case {
    std::u16string text;
    std::string line;
  } const cases[] = {
      {u"exit code 0", "2026-03-07 09:05:02.041 exit code 0\r\n"},
      {u"", "2026-03-07 09:05:02.041 \r\n"},
      {u"written: C:\\软件\\Quelmar.exe", "2026-03-07 09:05:02.041 written: C:\\软件\\Quelmar.exe\r\n"},
      {u"御载Taviro.lnk", "2026-03-07 09:05:02.041 御载Taviro.lnk\r\n"},
      {u"\U0001F600 pair", "2026-03-07 09:05:02.041 \xF0\x9F\x98\x80 pair\r\n"},
      {u"lone \xD800 high", "2026-03-07 09:05:02.041 lone \xEF\xBF\xBD high\r\n"},
      {u"lone \xDC00", "2026-03-07 09:05:02.041 lone \xEF\xBF\xBD\r\n"},
      {u"two\r\nlines\tand tab", "2026-03-07 09:05:02.041 two  lines and tab\r\n"},
      {u"\xE9\x7F", "2026-03-07 09:05:02.041 \xC3\xA9\x7F\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Line(c.text), c.line);
  }
}

// A text too long for the line is cut at a whole character; the line still
// ends with its break, and nothing passes the capacity.
TEST(LogLine, CutAtAWholeCharacter) {
  EXPECT_EQ(Line(u"abc", kLogTimeBytes + 1), "");  // no room for the break
  EXPECT_EQ(Line(u"abc", kLogTimeBytes + 2), "2026-03-07 09:05:02.041 \r\n");
  EXPECT_EQ(Line(u"ab中", kLogTimeBytes + 2 + 4), "2026-03-07 09:05:02.041 ab\r\n");
  EXPECT_EQ(Line(u"ab中", kLogTimeBytes + 2 + 5), "2026-03-07 09:05:02.041 ab中\r\n");
  EXPECT_EQ(Line(u"a\U0001F600", kLogTimeBytes + 2 + 4), "2026-03-07 09:05:02.041 a\r\n");
  // The longest text of the widest characters fits a whole line.
  std::u16string widest(kLogTextUnits - 1, u'中');
  std::string line = Line(widest);
  EXPECT_EQ(line.size(), kLogTimeBytes + 3 * (kLogTextUnits - 1) + 2);
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
}

}  // namespace
