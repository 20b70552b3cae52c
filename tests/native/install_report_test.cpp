// The record of failed items and the finish page's text made from it.
#include <gtest/gtest.h>

#include <string>

#include "install_report.h"
#include "test_text.h"

namespace {

// Checks the texts and exit codes made from an InstallReport. RecordFailure adds a name, a reason
// and a code to a report that starts zeroed; ComposeFailureLine turns one kept item into a line,
// and ComposeFinishText puts those lines between a headline and the count and restart sentences.
// InstallExitCode reads the same report, so the table for the finish text checks both on one
// report. InterpretRuntimeExitCode stands apart and sorts the code a runtime's own installer
// returned.
std::string Line(FailureReason reason, uint32_t code, const char16_t* name = u"a.dll") {
  InstallReport r = {};
  RecordFailure(&r, name, reason, code);
  TextUnit line[kReportLineUnits];
  ComposeFailureLine(r.Items[0], line, kReportLineUnits);
  return Utf8(line);
}

// Not every nonzero code is a failure: 1638 counts as success, 3010 and 1641 ask for a restart.
// 0xFFFFFFFF is what an exit code of -1 looks like unsigned, and it must count as failed.
TEST(InstallReport, RuntimeExitCodes) {
  struct Case {
    uint32_t code;
    RuntimeOutcome outcome;
  } const cases[] = {{0, kRuntimeSucceeded},     {1638, kRuntimeSucceeded},
                     {3010, kRuntimeNeedsRestart}, {1641, kRuntimeNeedsRestart},
                     {1603, kRuntimeFailed},     {1, kRuntimeFailed},
                     {0xFFFFFFFFu, kRuntimeFailed}};
  for (const Case& c : cases) EXPECT_EQ(InterpretRuntimeExitCode(c.code), c.outcome) << c.code;
}

// The reason picks the sentence and, for a failed write, the code picks its ending. Several codes
// share one: 112 and 39, 3 and 267. A code without words of its own is shown as a decimal number,
// a registration result as hexadecimal.
TEST(InstallReport, EachReasonSaysWhatHappened) {
  struct Case {
    FailureReason reason;
    uint32_t code;
    const char* line;
  } const cases[] = {
      {kFailWrite, 112, "a.dll：写入失败，磁盘空间不足"},
      {kFailWrite, 39, "a.dll：写入失败，磁盘空间不足"},
      {kFailWrite, 32, "a.dll：写入失败，文件正被其他程序使用"},
      {kFailWrite, 5, "a.dll：写入失败，拒绝访问"},
      {kFailWrite, 3, "a.dll：写入失败，无法创建目标文件夹"},
      {kFailWrite, 267, "a.dll：写入失败，无法创建目标文件夹"},
      {kFailWrite, 206, "a.dll：写入失败，路径太长"},
      {kFailWrite, 1234567, "a.dll：写入失败，错误 1234567"},
      {kFailWriteAborted, 5, "a.dll：写入失败，拒绝访问，安装已中止"},
      {kFailLoad, 193, "a.dll：注册失败，无法加载"},
      {kFailNoRegisterEntry, 0, "a.dll：注册失败，没有注册入口"},
      {kFailRegisterResult, 0x80004005u, "a.dll：注册失败，结果 0x80004005"},
      {kFailRuntimeStart, 2, "a.dll：无法启动，错误 2"},
      {kFailRuntimeExit, 1603, "a.dll：安装失败，退出代码 1603"},
      {kFailRuntimeExit, 0, "a.dll：安装失败，退出代码 0"},
      {kFailSchemeTaken, 0, "URL 协议 a.dll 已被其他程序使用"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(Line(cases[i].reason, cases[i].code), cases[i].line) << "case " << i;

  // A long name keeps its beginning and its extension; the reason stays whole.
  std::u16string name = u"begin" + std::u16string(150, u'x') + u".dll";
  // The name has 5 + 150 + 4 = 159 units, too many for the line once the reason is added.
  std::string line = Line(kFailWrite, 5, name.c_str());
  EXPECT_EQ(line.substr(0, 5), "begin");
  EXPECT_NE(line.find("…"), std::string::npos);
  EXPECT_EQ(line.substr(line.size() - std::string("x.dll：写入失败，拒绝访问").size()),
            "x.dll：写入失败，拒绝访问");
  // The line is filled to its last unit before the terminator, so no more of the name is cut than
  // necessary.
  EXPECT_EQ(Utf16(line).size(), kReportLineUnits - 1);
}

// A failure gives 2 and wins over a restart, which gives 3010 only when nothing failed; the text
// still asks for the restart in both cases. When a runtime and replaced files both need it, only
// the files' sentence appears.
TEST(InstallReport, ExitCodeAndTheFinishText) {
  const char16_t* complete = u"已经完成安装";
  const std::string restart = "\r\n需要重新启动计算机才能完成运行库的安装。";
  const std::string files = "\r\n需要重新启动计算机才能完成安装。";
  const std::string headline = "安装未能全部完成，以下项目失败：";
  struct Case {
    const char* what;
    int failures;
    bool restart, aborted;
    int atRestart;
    int exitCode;
    std::string text;
  } const cases[] = {
      {"nothing failed", 0, false, false, 0, 0, "已经完成安装"},
      {"a restart alone", 0, true, false, 0, 3010, "已经完成安装" + restart},
      {"files replaced at the restart", 0, false, false, 2, 3010, "已经完成安装" + files},
      {"both restarts: one sentence", 0, true, false, 1, 3010, "已经完成安装" + files},
      {"one failure", 1, false, false, 0, 2, headline + "\r\nf0：写入失败，拒绝访问"},
      {"a failure beside a file at the restart", 1, false, false, 1, 2,
       headline + "\r\nf0：写入失败，拒绝访问" + files},
      {"aborted", 1, false, true, 0, 2, headline + "\r\nf0：写入失败，拒绝访问"},
      {"as many as are kept, then the count", 7, true, false, 0, 2,
       headline + "\r\nf0：写入失败，拒绝访问\r\nf1：写入失败，拒绝访问\r\nf2：写入失败，拒绝访问"
                  "\r\nf3：写入失败，拒绝访问\r\nf4：写入失败，拒绝访问\r\n等 7 项" + restart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstallReport r = {};
    // Goes past the number of items a report keeps: of seven, five lines are shown, but "等 7 项"
    // gives the total, so the count must go on when an item is no longer stored.
    for (int i = 0; i < c.failures; ++i)
      RecordFailure(&r, Utf16("f" + std::to_string(i)).c_str(), kFailWrite, 5);
    r.RestartNeeded = c.restart;
    r.ReplacedAtRestart = c.atRestart;
    r.Aborted = c.aborted;
    EXPECT_EQ(InstallExitCode(r), c.exitCode);
    TextUnit text[kFinishTextUnits];
    ComposeFinishText(r, complete, text, kFinishTextUnits);
    EXPECT_EQ(Utf8(text), c.text);
  }
}

// A capacity that holds fewer items than are kept: the items give way, the
// count and the restart sentence stay, nothing is written past the end.
TEST(InstallReport, FinishTextFitsItsCapacity) {
  InstallReport r = {};
  // Four is fewer than the five a report keeps, so an item missing below was dropped for lack of
  // room. Unshortened, each takes 61 units: 49 for the name, 10 for the reason, 2 for the line
  // break. Four need 244, and the capacity is 160.
  for (int i = 0; i < 4; ++i)
    RecordFailure(&r, Utf16("name-" + std::string(40, 'a' + i) + ".dll").c_str(), kFailWrite, 5);
  r.RestartNeeded = true;
  // Four units more than the function is told about, to catch a write past the end.
  TextUnit text[160 + 4];
  for (TextUnit& u : text) u = 0xBEEF;
  // The completion text can be empty: with failures the headline takes its place.
  ComposeFinishText(r, u"", text, 160);
  for (int i = 160; i < 164; ++i) EXPECT_EQ(text[i], 0xBEEF);
  std::string shown = Utf8(text);
  EXPECT_NE(shown.find("name-aaaa"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("name-dddd"), std::string::npos) << shown;
  // The count follows the last item shown and the restart sentence comes right after it, so room
  // for both must be set aside before items are added.
  EXPECT_NE(shown.find("\r\n等 4 项\r\n需要重新启动"), std::string::npos) << shown;
}

}  // namespace
