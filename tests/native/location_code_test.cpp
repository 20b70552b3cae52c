// LocationCode texts read by the rules of atol, and the flag texts.
#include <gtest/gtest.h>

#include <climits>

#include "payload_format.h"
#include "utf.h"

namespace {

TEST(LocationCode, ReadsLikeAtol) {
  struct Case {
    const char16_t* text;
    int32_t value;
  } const cases[] = {
      {u"", 0},         {u"0", 0},         {u"1", 1},         {u"2", 2},
      {u" 2", 2},       {u"\t\n\v\f\r1", 1}, {u"+1", 1},       {u"1a", 1},
      {u"a", 0},        {u"-1", -1},       {u"12", 12},       {u"+", 0},
      {u"-", 0},        {u"+-1", 0},       {u" ", 0},         {u"1 2", 1},
      {u"\uFF12", 0},   // a full-width digit is no ASCII digit
      {u"\u30001", 0},  // nor is the ideographic space white space
      {u"2147483647", INT32_MAX}, {u"99999999999", INT32_MAX},
      {u"-2147483648", INT32_MIN}, {u"-99999999999", INT32_MIN},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    EXPECT_EQ(ParseLocationCode(cases[i].text), cases[i].value)
        << "case " << i << " \"" << Utf16ToUtf8(cases[i].text) << "\"";
  }
}

TEST(LocationCode, FlagsAreSetOnlyByExactTrue) {
  EXPECT_TRUE(IsFlagSet(u"true"));
  for (const char16_t* text : {u"", u"TRUE", u"True", u"tRue", u"1", u" true", u"true ", u"tru"}) {
    EXPECT_FALSE(IsFlagSet(text)) << Utf16ToUtf8(text);
  }
}

}  // namespace
