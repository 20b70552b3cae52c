// Typed installation folders and Start-menu groups: what is taken, what is
// refused.
#include <gtest/gtest.h>

#include "install_choices.h"
#include "test_text.h"

namespace {

// Checks the functions behind the choices a user types or browses for: the folder, the Start-menu
// group and the size texts. NormalizeInstallDir and ComposeBrowsedGroup write their result into
// the caller's buffer and leave an empty string there when they refuse, so both the return value
// and the buffer are compared. IsValidGroupName only judges a name, and the two root functions
// read a folder that already ends in its separator, the form NormalizeInstallDir stores. Each
// function is driven by rows that sit on both sides of a limit.
TEST(InstallChoices, TypedFolderGetsItsSeparatorOrIsRefused) {
  struct Case {
    std::u16string typed;
    // "ok" stands for a long folder that is taken but not spelled out; for it only the final
    // separator is checked.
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
      {u"C:\\NUL\\", nullptr},
      {u"C:\\Apps\\con.txt\\x", nullptr},
      {u"C:\\Apps \\", nullptr},
      {u"C:\\Apps.", nullptr},
      {u"C:\\Apps\\COM1", nullptr},
      {u"C:\\Apps.v2\\ a", "C:\\Apps.v2\\ a\\"},  // dots and spaces inside a name are fine
      {u"\\\\server", nullptr},
      {u"\\\\server\\", nullptr},
      {u"D:\\" + std::u16string(251, u'a') + u"\\", "ok"},  // 255 units
      {u"D:\\" + std::u16string(252, u'a'), nullptr},      // 255, then no room for "\"
      {u"D:\\" + std::u16string(251, u'a'), "ok"},
      {u"D:\\" + std::u16string(297, u'a'), nullptr},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    // Not initialised, so the empty string expected after a refusal must be written by the
    // function.
    TextUnit out[kInstallDirUnits];
    bool taken = NormalizeInstallDir(c.typed.c_str(), out);
    EXPECT_EQ(taken, c.stored != nullptr) << "case " << i << ": " << Utf16ToUtf8(c.typed);
    if (c.stored == nullptr) {
      EXPECT_EQ(out[0], 0) << "case " << i;
    } else if (std::string(c.stored) != "ok") {
      EXPECT_EQ(Utf8(out), c.stored) << "case " << i;
    } else {
      // The last unit before the terminator: 251 letters after "D:\" make 254 units and the
      // separator is the 255th.
      EXPECT_EQ(out[TextLength(out, kInstallDirUnits) - 1], u'\\') << "case " << i;
    }
  }
}

// A name is judged part by part between its separators: "Tools\nul.txt" fails for its second part
// and "Tools \G" for the space that ends its first. A leading separator and ".." are refused as
// well, so a name can't lead out of the folder it is placed in. The empty name is valid.
TEST(InstallChoices, GroupNames) {
  EXPECT_TRUE(IsValidGroupName(u"Tavirov2.0"));
  EXPECT_TRUE(IsValidGroupName(u"A\\Tavirov2.0"));
  EXPECT_TRUE(IsValidGroupName(u""));
  EXPECT_TRUE(IsValidGroupName(u"我的程序"));
  // 199 units is the longest name taken, the same limit that /GROUP= has on the command line.
  EXPECT_TRUE(IsValidGroupName(std::u16string(199, u'g').c_str()));
  EXPECT_FALSE(IsValidGroupName(std::u16string(200, u'g').c_str()));
  for (const char16_t* bad : {u"a/b", u"a:b", u"a*", u"a|b", u"..\\..\\x", u"a\\..", u".",
                              u"\\x", u"a\x01", u"CON", u"Tools\\nul.txt", u"Group ", u"Group.",
                              u"Tools \\G"})
    EXPECT_FALSE(IsValidGroupName(bad)) << Utf16ToUtf8(bad);
}

// The root length counts the separator that closes the root: "\\server\share\" is 2 + 6 + 1 + 5 +
// 1 = 15. A folder can be a root and still be longer than that: "C:\\" has four units and a root
// of three, and the extra separator doesn't make it a subfolder.
TEST(InstallChoices, RootsOfDrivesAndShares) {
  struct Case {
    const char16_t* dir;
    size_t rootLength;
    bool isRoot;
  } const cases[] = {
      {u"C:\\", 3, true},
      {u"C:\\\\", 3, true},
      {u"C:\\Apps\\", 3, false},
      {u"\\\\server\\share\\", 15, true},
      {u"\\\\server\\share\\Apps\\", 15, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InstallDirRootLength(c.dir), c.rootLength) << Utf16ToUtf8(c.dir);
    EXPECT_EQ(IsInstallDirRoot(c.dir), c.isRoot) << Utf16ToUtf8(c.dir);
  }
}

TEST(InstallChoices, SizesReadAsAPersonWritesThem) {
  const uint64_t KB = 1024, MB = KB * KB, GB = MB * KB;
  struct Case {
    uint64_t bytes;
    const char* up;
    const char* down;
  } const cases[] = {
      {0, "0 KB", "0 KB"},
      {1, "1 KB", "0 KB"},
      {1023, "1 KB", "0 KB"},
      {950 * KB, "950 KB", "950 KB"},
      {1023 * KB + 1, "1.0 MB", "1023 KB"},
      {MB, "1.0 MB", "1.0 MB"},
      {MB + 1, "1.1 MB", "1.0 MB"},
      {6 * MB + 7 * MB / 10, "6.7 MB", "6.6 MB"},  // just under 6.7 MB
      {6 * MB + 7 * MB / 10 + 1, "6.8 MB", "6.7 MB"},
      {10 * MB - 1, "10 MB", "9.9 MB"},
      {12 * MB + 1, "13 MB", "12 MB"},
      {1023 * MB + MB / 2, "1.0 GB", "1023 MB"},
      {3 * GB / 2, "1.5 GB", "1.5 GB"},
      {250 * GB + 1, "251 GB", "250 GB"},
      {UINT64_MAX, "17179869184 GB", "17179869183 GB"},
  };
  for (const Case& c : cases) {
    // The longest text here, "17179869184 GB", needs 14 units and its terminator.
    TextUnit up[kSizeTextUnits], down[kSizeTextUnits];
    FormatSize(c.bytes, true, up);
    FormatSize(c.bytes, false, down);
    EXPECT_EQ(Utf8(up), c.up) << c.bytes;
    EXPECT_EQ(Utf8(down), c.down) << c.bytes;
  }
}

// The part of the chosen folder below Programs goes in front of the whole group, parts included.
// Letter case is ignored, but the match must end at a separator, so "ProgramsX" is outside. The
// last row fails on length: 190 + 1 + 10 = 201 units, over the 199 a group may have.
TEST(InstallChoices, BrowsedGroupNestsUnderTheChosenFolder) {
  const char16_t programs[] = u"C:\\users\\u\\Start Menu\\Programs";
  struct Case {
    std::u16string chosen, group;
    GroupBrowseResult result;
    // Empty for each result but kGroupBrowseComposed: the buffer must not keep a partial name.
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
  // An empty prefix would match any path in a plain comparison, so it needs its own answer.
  EXPECT_EQ(ComposeBrowsedGroup(u"C:\\x", u"", u"T", out), kGroupBrowseOutside)
      << "no Programs folder: nothing lies under it";
}

}  // namespace
