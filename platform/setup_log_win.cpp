// The setup log's file.
#include <windows.h>

#include "file_in_place.h"
#include "log_line.h"
#include "setup_log.h"

namespace {

HANDLE gLog = INVALID_HANDLE_VALUE;
// The two threads never write a line into each other's.
CRITICAL_SECTION gLogLock;

void WriteLine(const TextUnit* text) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  const LogTime time = {now.wYear,   now.wMonth,  now.wDay,         now.wHour,
                        now.wMinute, now.wSecond, now.wMilliseconds};
  char line[kLogLineBytes];
  size_t bytes = ComposeLogLine(time, text, line, kLogLineBytes);
  EnterCriticalSection(&gLogLock);
  DWORD written;
  WriteFile(gLog, line, static_cast<DWORD>(bytes), &written, nullptr);
  LeaveCriticalSection(&gLogLock);
}

// The parts that are given joined into `text`, cut where they do not fit:
// a log line says what it can.
void JoinCut(TextUnit (&text)[kLogTextUnits], const TextUnit* a, const TextUnit* b,
             const TextUnit* c, const TextUnit* d) {
  text[0] = 0;
  const TextUnit* const parts[] = {a, b, c, d};
  for (const TextUnit* part : parts)
    if (part != nullptr) TextAppendCut(text, part);
}

}  // namespace

bool OpenSetupLog(const TextUnit* path, bool append) {
  if (path[0] == 0 || gLog != INVALID_HANDLE_VALUE) return false;
  // Whoever may put a link or a second name at the log's name would have
  // the elevated program overwrite its target: neither is followed.
  uint32_t error;
  HANDLE file = append ? OpenInPlace(path, FILE_APPEND_DATA, FILE_SHARE_READ, false, true, &error)
                       : OpenOrCreateInPlace(path, GENERIC_WRITE, FILE_SHARE_READ, true, &error);
  if (file == INVALID_HANDLE_VALUE) return false;
  if (!append) SetEndOfFile(file);  // a file of that name is replaced
  static bool lockMade;
  if (!lockMade) InitializeCriticalSection(&gLogLock);
  lockMade = true;
  gLog = file;
  return true;
}

void CloseSetupLog() {
  if (gLog == INVALID_HANDLE_VALUE) return;
  EnterCriticalSection(&gLogLock);
  CloseHandle(gLog);
  gLog = INVALID_HANDLE_VALUE;
  LeaveCriticalSection(&gLogLock);
}

void LogEvent(const TextUnit* a, const TextUnit* b, const TextUnit* c, const TextUnit* d) {
  if (gLog == INVALID_HANDLE_VALUE) return;
  TextUnit text[kLogTextUnits];
  JoinCut(text, a, b, c, d);
  WriteLine(text);
}

void LogEventNumber(const TextUnit* a, const TextUnit* b, const TextUnit* c, uint32_t number,
                    bool hex) {
  if (gLog == INVALID_HANDLE_VALUE) return;
  TextUnit digits[12] = {};
  if (hex) {
    digits[0] = L'0';
    digits[1] = L'x';
    for (int i = 0; i < 8; ++i) digits[2 + i] = L"0123456789ABCDEF"[(number >> (28 - 4 * i)) & 0xF];
  } else {
    TextAppendDecimal(digits, number);
  }
  TextUnit text[kLogTextUnits];
  JoinCut(text, a, b, c, digits);
  WriteLine(text);
}
