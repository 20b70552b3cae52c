// Typed installation folders and Start-menu groups: what is taken, what is
// refused.
#include <gtest/gtest.h>

#include "install_choices.h"
#include "test_text.h"

namespace {

TEST(InstallChoices, TypedFolderGetsItsSeparatorOrIsRefused) {
  struct Case {
    std::u16string typed;
    const char* stored;  // nullptr: refused
  } const cases[] = {
      {u"D:\\Apps", "D:\\Apps\\"},
      {u"D:\\Apps\\", "D:\\Apps\\"},
      {u"c:\\Program Files\\ONDIX_soft\\", "c:\\Program Files\\ONDIX_soft\\"},
      {u"E:\\", "E:\\"},
      {u"D:\\软件\\Taviro", "D:\\软件\\Taviro\\"},
      {u"\\\\server\\share\\Apps", "\\\\server\\share\\Apps\\"},
      {u"", nullptr},
      {u"Apps", nullptr},
      {u"\\Apps", nullptr},
      {u"D:Apps", nullptr},
      {u"D:/Apps", nullptr},
      {u"1:\\Apps", nullptr},
      {u"D:\\Ap|ps", nullptr},
      {u"D:\\Apps\\a:b", nullptr},
      {u"D:\\A\"b", nullptr},
      {u"D:\\A*", nullptr},
      {u"D:\\A?", nullptr},
      {u"D:\\A<b>", nullptr},
      {u"D:\\A\tb", nullptr},
      {u"D:\\..\\Windows", nullptr},
      {u"\\\\server", nullptr},
      {u"\\\\server\\", nullptr},
      {u"D:\\" + std::u16string(251, u'a') + u"\\", "ok"},  // 255 units
      {u"D:\\" + std::u16string(252, u'a'), nullptr},      // 255, then no room for "\"
      {u"D:\\" + std::u16string(251, u'a'), "ok"},
      {u"D:\\" + std::u16string(297, u'a'), nullptr},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    TextUnit out[kInstallDirUnits];
    bool taken = NormalizeInstallDir(c.typed.c_str(), out);
    EXPECT_EQ(taken, c.stored != nullptr) << "case " << i << ": " << Utf16ToUtf8(c.typed);
    if (c.stored == nullptr) {
      EXPECT_EQ(out[0], 0) << "case " << i;
    } else if (std::string(c.stored) != "ok") {
      EXPECT_EQ(Utf8(out), c.stored) << "case " << i;
    } else {
      EXPECT_EQ(out[TextLength(out, kInstallDirUnits) - 1], u'\\') << "case " << i;
    }
  }
}

TEST(InstallChoices, GroupNames) {
  EXPECT_TRUE(IsValidGroupName(u"Tavirov2.0"));
  EXPECT_TRUE(IsValidGroupName(u"A\\Tavirov2.0"));
  EXPECT_TRUE(IsValidGroupName(u""));
  EXPECT_TRUE(IsValidGroupName(u"我的程序"));
  EXPECT_TRUE(IsValidGroupName(std::u16string(199, u'g').c_str()));
  EXPECT_FALSE(IsValidGroupName(std::u16string(200, u'g').c_str()));
  for (const char16_t* bad : {u"a/b", u"a:b", u"a*", u"a|b", u"..\\..\\x", u"a\\..", u".",
                              u"\\x", u"a\x01"})
    EXPECT_FALSE(IsValidGroupName(bad)) << Utf16ToUtf8(bad);
}

TEST(InstallChoices, BrowsedGroupNestsUnderTheChosenFolder) {
  const char16_t programs[] = u"C:\\users\\u\\Start Menu\\Programs";
  struct Case {
    std::u16string chosen, group;
    GroupBrowseResult result;
    const char* composed;
  } const cases[] = {
      {u"C:\\users\\u\\Start Menu\\Programs\\Accessories", u"Tavirov2.0", kGroupBrowseComposed,
       "Accessories\\Tavirov2.0"},
      {u"C:\\users\\u\\Start Menu\\Programs\\Games", u"Accessories\\Tavirov2.0",
       kGroupBrowseComposed, "Games\\Accessories\\Tavirov2.0"},
      {u"C:\\users\\u\\Start Menu\\Programs\\Tools\\Net", u"Tavirov2.0", kGroupBrowseComposed,
       "Tools\\Net\\Tavirov2.0"},
      {u"c:\\USERS\\u\\start menu\\programs\\Games", u"T", kGroupBrowseComposed, "Games\\T"},
      {u"C:\\users\\u\\Start Menu\\Programs", u"T", kGroupBrowseProgramsItself, ""},
      {u"C:\\users\\u\\Start Menu\\Programs\\", u"T", kGroupBrowseProgramsItself, ""},
      {u"C:\\users\\u\\Start Menu\\ProgramsX", u"T", kGroupBrowseOutside, ""},
      {u"C:\\users\\u\\Start Menu", u"T", kGroupBrowseOutside, ""},
      {u"D:\\Other", u"T", kGroupBrowseOutside, ""},
      {u"C:\\users\\u\\Start Menu\\Programs\\" + std::u16string(190, u'x'), u"Tavirov2.0",
       kGroupBrowseInvalid, ""},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    TextUnit out[kGroupNameUnits];
    EXPECT_EQ(ComposeBrowsedGroup(c.chosen.c_str(), programs, c.group.c_str(), out), c.result)
        << "case " << i;
    EXPECT_EQ(Utf8(out), c.composed) << "case " << i;
  }
  TextUnit out[kGroupNameUnits];
  EXPECT_EQ(ComposeBrowsedGroup(u"C:\\x", u"", u"T", out), kGroupBrowseOutside)
      << "no Programs folder: nothing lies under it";
}

}  // namespace
