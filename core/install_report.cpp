// The record of what failed during an installation, and the finish page's
// text made from it.
#include "install_report.h"

// Failures gathered while an installation runs are turned here into an exit code and into text for
// the finish page. RecordFailure fills the report's slots in order; InstallIncomplete and
// RestartToCome condense it into two answers that InstallExitCode and ComposeFinishText both rely
// on, so code and text agree. ComposeFinishText builds an item's line through ComposeFailureLine,
// which takes the wording from ComposeReason, and ends with ComposeClosing. The composing
// functions only read the report, so recording must be finished before they run.
InstallReport gInstallReport;

namespace {

// Error numbers of the system, as the reasons name them.
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorSharingViolation = 32;
constexpr uint32_t kErrorLockViolation = 33;
constexpr uint32_t kErrorHandleDiskFull = 39;
constexpr uint32_t kErrorDiskFull = 112;
constexpr uint32_t kErrorPathTooLong = 206;
constexpr uint32_t kErrorNotAFolder = 267;  // a file stands where the folder should be

constexpr size_t kNumberUnits = 12;  // "4294967295" or "0x" and 8 hex digits, and the NUL
constexpr size_t kReasonUnits = 48;

// Takes the digits from the top four bits down, so leading zeros stay: 5 gives "0x00000005", ten
// units and the NUL at index 10.
void FormatHex(TextUnit (&dest)[kNumberUnits], uint32_t value) {
  dest[0] = T16('0');
  dest[1] = T16('x');
  for (int i = 0; i < 8; ++i)
    dest[2 + i] = static_cast<TextUnit>(T16("0123456789ABCDEF")[(value >> (28 - 4 * i)) & 0xF]);
  dest[10] = 0;
}

// The reason for a failed write, as a user can act on it.
const TextUnit* WriteError(uint32_t code) {
  switch (code) {
    case kErrorPathNotFound:
    case kErrorNotAFolder:
      return T16("无法创建目标文件夹");
    case kErrorPathTooLong:
      return T16("路径太长");
    case kErrorAccessDenied:
      return T16("拒绝访问");
    case kErrorSharingViolation:
    case kErrorLockViolation:
      return T16("文件正被其他程序使用");
    case kErrorDiskFull:
    case kErrorHandleDiskFull:
      return T16("磁盘空间不足");
  }
  // Null tells ComposeReason to show the bare error number instead.
  return nullptr;
}

void ComposeReason(const FailureItem& item, TextUnit (&reason)[kReasonUnits]) {
  TextUnit number[kNumberUnits] = {};
  // Decimal serves the reasons that print a number, except kFailRegisterResult, which writes hex
  // over it.
  TextAppendDecimal(number, item.Code);
  reason[0] = 0;
  switch (item.Reason) {
    case kFailWrite:
    case kFailWriteAborted:
      TextAppendCut(reason, kReasonUnits, T16("写入失败，"));
      if (const TextUnit* known = WriteError(item.Code)) {
        TextAppendCut(reason, kReasonUnits, known);
      } else {
        TextAppendCut(reason, kReasonUnits, T16("错误 "));
        TextAppendCut(reason, kReasonUnits, number);
      }
      if (item.Reason == kFailWriteAborted) TextAppendCut(reason, kReasonUnits, T16("，安装已中止"));
      break;
    case kFailLoad:
      TextAppendCut(reason, kReasonUnits, T16("注册失败，无法加载"));
      break;
    case kFailNoRegisterEntry:
      TextAppendCut(reason, kReasonUnits, T16("注册失败，没有注册入口"));
      break;
    case kFailRegisterResult:
      FormatHex(number, item.Code);
      TextAppendCut(reason, kReasonUnits, T16("注册失败，结果 "));
      TextAppendCut(reason, kReasonUnits, number);
      break;
    case kFailRuntimeStart:
      TextAppendCut(reason, kReasonUnits, T16("无法启动，错误 "));
      TextAppendCut(reason, kReasonUnits, number);
      break;
    case kFailRuntimeExit:
      TextAppendCut(reason, kReasonUnits, T16("安装失败，退出代码 "));
      TextAppendCut(reason, kReasonUnits, number);
      break;
    case kFailLink:
      TextAppendCut(reason, kReasonUnits, T16("无法创建快捷方式"));
      break;
    case kFailRegistry:
      TextAppendCut(reason, kReasonUnits, T16("无法写入注册表，错误 "));
      TextAppendCut(reason, kReasonUnits, number);
      break;
    case kFailSchemeTaken:
      break;  // a sentence of its own: ComposeFailureLine
  }
}

}  // namespace

const TextUnit* WriteFailureAdvice(uint32_t code) {
  switch (code) {
    case kErrorSharingViolation:
    case kErrorLockViolation:
      return T16("请关闭正在使用该文件的程序，然后重试。");
    case kErrorDiskFull:
    case kErrorHandleDiskFull:
      return T16("磁盘空间不足，请释放磁盘空间后重试。");
    case kErrorAccessDenied:
      return T16("没有写入该文件夹的权限。");
  }
  return nullptr;
}

void RecordFailure(InstallReport* report, const TextUnit* name, FailureReason reason,
                   uint32_t code) {
  // Past the last slot the name and reason are dropped, so Items keeps the earliest failures: the
  // sixth one only raises the count.
  if (report->FailureCount >= 0 && static_cast<size_t>(report->FailureCount) < kReportItems) {
    FailureItem& item = report->Items[report->FailureCount];
    TextCopyCut(item.Name, name);
    item.Reason = reason;
    item.Code = code;
  }
  // Stops at INT32_MAX, as a wrap to a negative count could make InstallIncomplete answer false.
  if (report->FailureCount < INT32_MAX) ++report->FailureCount;
}

bool InstallIncomplete(const InstallReport& report) {
  return report.FailureCount > 0 || report.Aborted;
}

bool RestartToCome(const InstallReport& report) {
  return report.RestartNeeded || report.ReplacedAtRestart > 0;
}

int InstallExitCode(const InstallReport& report) {
  if (InstallIncomplete(report)) return kExitIncomplete;
  return RestartToCome(report) ? kExitRestartNeeded : kExitInstalled;
}

RuntimeOutcome InterpretRuntimeExitCode(uint32_t code) {
  switch (code) {
    case 0:
    case 1638:
      return kRuntimeSucceeded;
    case 3010:
    case 1641:
      return kRuntimeNeedsRestart;
  }
  return kRuntimeFailed;
}

void ComposeFailureLine(const FailureItem& item, TextUnit* dest, size_t capacity) {
  // This reason has no text from ComposeReason, so going on would leave the line ending in a bare
  // colon.
  if (item.Reason == kFailSchemeTaken) {
    TextFormatName(dest, capacity, T16("URL 协议 "), item.Name, T16(" 已被其他程序使用"));
    return;
  }
  TextUnit reason[kReasonUnits];
  ComposeReason(item, reason);
  TextUnit after[kReasonUnits + 1] = {T16('\uFF1A'), 0};  // full-width colon
  TextAppendCut(after, kReasonUnits + 1, reason);
  TextFormatName(dest, capacity, T16(""), item.Name, after);
}

namespace {

constexpr size_t kClosingUnits = 64;
const TextUnit* const kRuntimeRestartSentence = T16("需要重新启动计算机才能完成运行库的安装。");
const TextUnit* const kFilesRestartSentence = T16("需要重新启动计算机才能完成安装。");

// What follows the items when `shown` of them are listed.
void ComposeClosing(const InstallReport& report, size_t shown, TextUnit (&closing)[kClosingUnits]) {
  closing[0] = 0;
  // With 7 failures and 5 listed this adds "等 7 项": the whole count, not the 2 left out. With all
  // of them listed it adds nothing.
  if (static_cast<int64_t>(shown) < report.FailureCount) {
    TextUnit count[kNumberUnits] = {};
    TextAppendDecimal(count, static_cast<uint32_t>(report.FailureCount));
    TextAppendCut(closing, T16("\r\n等 "));
    TextAppendCut(closing, count);
    TextAppendCut(closing, T16(" 项"));
  }
  if (RestartToCome(report)) {
    TextAppendCut(closing, T16("\r\n"));
    TextAppendCut(closing, report.ReplacedAtRestart > 0 ? kFilesRestartSentence
                                                         : kRuntimeRestartSentence);
  }
}

}  // namespace

void ComposeFinishText(const InstallReport& report, const TextUnit* complete, TextUnit* dest,
                       size_t capacity) {
  if (capacity == 0) return;
  dest[0] = 0;
  TextUnit closing[kClosingUnits];
  if (!InstallIncomplete(report)) {
    TextAppendCut(dest, capacity, complete);
    // With no failures the count line cannot appear (0 < 0 is false), so only a restart sentence
    // can follow.
    ComposeClosing(report, 0, closing);
    TextAppendCut(dest, capacity, closing);
    return;
  }
  // A user's stop without a recorded failure arrives here with 0: the headline then stands with no
  // items under it.
  size_t kept = report.FailureCount > 0 ? static_cast<size_t>(report.FailureCount) : 0;
  if (kept > kReportItems) kept = kReportItems;
  TextAppendCut(dest, capacity, T16("安装未能全部完成，以下项目失败："));
  size_t shown = 0;
  // An item is listed only with room left for the closing lines after it.
  for (; shown < kept; ++shown) {
    // The line break travels with the item, so one length check covers both; the item itself is
    // written from the third unit on.
    TextUnit line[kReportLineUnits + 2] = {T16('\r'), T16('\n'), 0};
    ComposeFailureLine(report.Items[shown], line + 2, kReportLineUnits);
    // Tried as if this item were listed, since that changes the ending: at the last of 3 failures
    // the count line falls away and needs no room.
    ComposeClosing(report, shown + 1, closing);
    size_t after = TextLength(dest, capacity) + TextLength(line, kReportLineUnits + 2) +
                   TextLength(closing, kClosingUnits);
    // Equality breaks too, because one unit must remain for the NUL.
    if (after >= capacity) break;
    TextAppend(dest, capacity, line);
  }
  // After a break `closing` still counts the item that did not fit, so it is composed again for
  // the lines really listed: with 3 failures and 2 shown, the count line comes back.
  ComposeClosing(report, shown, closing);
  TextAppendCut(dest, capacity, closing);
}
