// The switches of the setup program and of the uninstaller: a table of
// command lines and what each gives, and the program name in front of them.
#include <gtest/gtest.h>

#include <cstring>

#include "command_line.h"
#include "test_text.h"

namespace {

// Feeds tables of command lines to ParseCommandLine and SkipProgramName and compares what comes
// out with the row. A row's UTF-8 text goes through Utf16 into the parser, and each SwitchValue
// comes back through Shown as one string, so "not given", "too long" and a real value can all be
// compared in the same way. The options are filled with a byte pattern before each table row, so
// that a field the parser leaves alone shows. Setup and uninstaller share the parser and differ in
// the set of switches passed to it.
const std::string kNone = "(none)";  // not given

// A refused line still has a full row: good is false and the three texts are kNone, while silent
// may be true.
struct Expected {
  bool good, silent, usage, noDesktop;
  std::string folder, group, log;  // kNone, "~" (given, does not fit), or the value
};

// Units is deduced, so one function serves switch values of different capacities.
template <size_t Units>
std::string Shown(const SwitchValue<Units>& v) {
  // Given is asked first, so Fits and Text don't matter for a switch that was absent. A switch
  // given with nothing after it, such as "/D=", shows as "", not as kNone.
  if (!v.Given) return kNone;
  return v.Fits ? Utf8(v.Text) : std::string("~");
}

TEST(CommandLine, EachLineGivesItsChoices) {
  const std::string longFolder = "C:\\" + std::string(251, 'a');  // 254 units, 255 with "\"
  // 3 + 252 = 255 units, and the added "\" makes 256: one too many. The line itself stays good and
  // only the folder shows "~".
  const std::string tooLong = "C:\\" + std::string(252, 'a');
  // The row that appends one "x" reaches 260 units, which leaves no room for the terminator.
  const std::string longLog = "C:\\" + std::string(256, 'l');  // 259 units: fits 260
  struct Case {
    std::string line;
    Expected want;
  } const cases[] = {
      {"", {true, false, false, false, kNone, kNone, kNone}},
      {"   \t ", {true, false, false, false, kNone, kNone, kNone}},
      {"/S", {true, true, false, false, kNone, kNone, kNone}},
      {"-s", {true, true, false, false, kNone, kNone, kNone}},
      {"/?", {true, false, true, false, kNone, kNone, kNone}},
      {"/nodesktop /S", {true, true, false, true, kNone, kNone, kNone}},
      {"/NoDesktop", {true, false, false, true, kNone, kNone, kNone}},
      // /D= is last, the rest of the line whole, its "\" added.
      {"/S /D=C:\\Deploy Target\\Taviro Files",
       {true, true, false, false, "C:\\Deploy Target\\Taviro Files\\", kNone, kNone}},
      {"/d=D:\\Apps\\  ", {true, false, false, false, "D:\\Apps\\", kNone, kNone}},
      {"/D=C:\\a /S", {true, false, false, false, "C:\\a /S\\", kNone, kNone}},
      {"/D=\"C:\\a\"", {true, false, false, false, "\"C:\\a\"\\", kNone, kNone}},
      {"/D=", {true, false, false, false, "", kNone, kNone}},
      {"/D=" + longFolder, {true, false, false, false, longFolder + "\\", kNone, kNone}},
      {"/D=" + tooLong, {true, false, false, false, "~", kNone, kNone}},
      {"/GROUP=Deploy\\Taviro /LOG=C:\\x.log",
       {true, false, false, false, kNone, "Deploy\\Taviro", "C:\\x.log"}},
      {"/group=\"My Group\" \"/LOG=C:\\a b\\x.log\"",
       {true, false, false, false, kNone, "My Group", "C:\\a b\\x.log"}},
      {"/GROUP=", {true, false, false, false, kNone, "", kNone}},
      {"/GROUP=a /GROUP=b", {true, false, false, false, kNone, "b", kNone}},  // the last
      {"/GROUP=" + std::string(199, 'g'),
       {true, false, false, false, kNone, std::string(199, 'g'), kNone}},
      {"/GROUP=" + std::string(200, 'g'), {true, false, false, false, kNone, "~", kNone}},
      {"/LOG=" + longLog, {true, false, false, false, kNone, kNone, longLog}},
      {"/LOG=" + longLog + "x", {true, false, false, false, kNone, kNone, "~"}},
      {"/LOG=" + std::string(1000, 'l'), {true, false, false, false, kNone, kNone, "~"}},
      {"/GROUP=软件\\工具", {true, false, false, false, kNone, "软件\\工具", kNone}},
      // Bad lines: nothing is taken but whether /S was asked for.
      {"/X", {false, false, false, false, kNone, kNone, kNone}},
      {"/S /X", {false, true, false, false, kNone, kNone, kNone}},
      {"/X -S", {false, true, false, false, kNone, kNone, kNone}},
      {"S", {false, false, false, false, kNone, kNone, kNone}},
      {"/", {false, false, false, false, kNone, kNone, kNone}},
      {"/SILENT", {false, false, false, false, kNone, kNone, kNone}},
      {"/S=1", {false, false, false, false, kNone, kNone, kNone}},
      {"/GROUP", {false, false, false, false, kNone, kNone, kNone}},
      {"/LOG", {false, false, false, false, kNone, kNone, kNone}},
      {"/D", {false, false, false, false, kNone, kNone, kNone}},
      {"/?x", {false, false, false, false, kNone, kNone, kNone}},
      {"/GROUP=\"open", {false, false, false, false, kNone, kNone, kNone}},
      {"/S /GROUP=a b", {false, true, false, false, kNone, kNone, kNone}},
      {"/S \"\"", {false, true, false, false, kNone, kNone, kNone}},
      {"/" + std::string(5000, 'S'), {false, false, false, false, kNone, kNone, kNone}},
  };
  // An index loop, because the case number is what identifies a row when its line is cut in the
  // trace.
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    // Cut to 80 characters: one row is 5001 characters long and would flood the output.
    SCOPED_TRACE("case " + std::to_string(i) + ": " + c.line.substr(0, 80));
    SetupOptions o;
    // Zeros would hide a field left unset, since false is the expected value of many flags.
    std::memset(&o, 0x5A, sizeof o);  // every field must be set
    // The UTF-16 line is a temporary that is gone after this statement, so the values read below
    // must not point into it.
    EXPECT_EQ(ParseCommandLine(Utf16(c.line).c_str(), &o), c.want.good);
    // Checked for refused lines too. "/S /X" and "/X -S" both expect true, so the parser has to go
    // on looking for /S after a switch it refuses.
    EXPECT_EQ(o.Silent, c.want.silent);
    EXPECT_EQ(o.Usage, c.want.usage);
    EXPECT_EQ(o.NoDesktop, c.want.noDesktop);
    EXPECT_EQ(Shown(o.Folder), c.want.folder);
    EXPECT_EQ(Shown(o.Group), c.want.group);
    EXPECT_EQ(Shown(o.Log), c.want.log);
  }
}

// The uninstaller reads its line with the same code, taking /S, /LOG= and
// /? alone: the setup's other switches are unknown to it, /D= included.
TEST(CommandLine, TheUninstallerTakesSilenceTheLogAndTheUsageAlone) {
  const std::string longLog = "C:\\" + std::string(256, 'l');
  struct Case {
    std::string line;
    Expected want;
  } const cases[] = {
      {"", {true, false, false, false, kNone, kNone, kNone}},
      {"-s", {true, true, false, false, kNone, kNone, kNone}},
      {"/S \"/log=C:\\a b\\u.log\"", {true, true, false, false, kNone, kNone, "C:\\a b\\u.log"}},
      {"/LOG=" + longLog + "x", {true, false, false, false, kNone, kNone, "~"}},
      {"/?", {true, false, true, false, kNone, kNone, kNone}},
      {"/D=C:\\a", {false, false, false, false, kNone, kNone, kNone}},
      {"/S /D=C:\\a b", {false, true, false, false, kNone, kNone, kNone}},
      {"/GROUP=a", {false, false, false, false, kNone, kNone, kNone}},
      {"/NODESKTOP -S", {false, true, false, false, kNone, kNone, kNone}},
      {"/LOG=\"open", {false, false, false, false, kNone, kNone, kNone}},
  };
  // "/D=C:\a" and "/GROUP=a" are good lines for setup and bad ones here; "/NODESKTOP -S" is
  // refused but still reports silence.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 80));
    SetupOptions o;
    std::memset(&o, 0x5A, sizeof o);
    // The third argument narrows the accepted switches. The calls without it get the setup's set.
    EXPECT_EQ(ParseCommandLine(Utf16(c.line).c_str(), &o, kUninstallerSwitches), c.want.good);
    EXPECT_EQ(o.Silent, c.want.silent);
    EXPECT_EQ(o.Usage, c.want.usage);
    // Constants instead of the row's values: no line may set these three for the uninstaller, yet
    // they must still be overwritten after the memset.
    EXPECT_EQ(o.NoDesktop, false);
    EXPECT_EQ(Shown(o.Folder), kNone);
    EXPECT_EQ(Shown(o.Group), kNone);
    EXPECT_EQ(Shown(o.Log), c.want.log);
  }
}

// The line is all spaces, which is otherwise a good line, so its length alone decides. With
// kCommandLineScanUnits spaces the terminator lies just past the units that are scanned and the
// line is refused; with one space fewer it is the last of them and the line is taken.
TEST(CommandLine, ALineBeyondAnyWindowsLineIsRefused) {
  std::u16string line(kCommandLineScanUnits, u' ');
  SetupOptions o;
  EXPECT_FALSE(ParseCommandLine(line.c_str(), &o));
  line.resize(kCommandLineScanUnits - 1);
  EXPECT_TRUE(ParseCommandLine(line.c_str(), &o));
}

// A quoted name ends at its closing quote, even with "/S" directly after it; an unquoted one ends
// at the blank. Blanks before the first argument go too. A quote that is never closed takes the
// whole line, which leaves no arguments.
TEST(CommandLine, TheProgramNameIsSkippedQuotedOrNot) {
  struct Case {
    const char* line;
    const char* arguments;
  } const cases[] = {
      {"\"C:\\Program Files\\setup.exe\" /S /D=C:\\x", "/S /D=C:\\x"},
      {"setup.exe   /S", "/S"},
      {"setup.exe", ""},
      {"\"C:\\a b\\setup.exe\"", ""},
      {"\"C:\\a b\\setup.exe\"/S", "/S"},
      {"\"unclosed /S", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::u16string line = Utf16(c.line);
    EXPECT_EQ(Utf8(SkipProgramName(line.c_str())), c.arguments);
  }
}

}  // namespace
