// The progress page's host of the installation worker: boxes and the page's
// controls.
#include "page_host.h"

#include <commctrl.h>

#include "install_report.h"
#include "install_worker.h"
#include "running_programs.h"
#include "setup_log.h"

namespace {

class PageHost final : public InstallHost {
 public:
  HWND page, status, progress;

  bool Watched() const override { return true; }
  HWND Owner() const override { return page; }

  void Status(const TextUnit* text) override {
    SendMessageW(status, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  }
  void Progress(int position) override {
    SendMessageW(progress, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  }

  // The user's answer: try the same entry again, go on without it, or stop
  // writing. The second line says what helps, where something does: a
  // program that runs from the file itself (which the system will not let
  // go of its image) is named.
  int WriteFailed(const TextUnit* fileName, const TextUnit* path, uint32_t error, int) override {
    TextUnit after[kFailureTextUnits + kRunningNamesUnits] = L"失败";
    TextUnit holders[kRunningNamesUnits];
    size_t named = 0;  // the holders' room: the file's name keeps the room it has without them
    if (path != nullptr && FindProgramsRunningFile(path, holders) > 0) {
      named = TextAppendCut(after, L"\n请关闭正在使用该文件的程序（") + TextAppendCut(after, holders);
      TextAppendCut(after, L"），然后重试。");
    } else if (const TextUnit* advice = WriteFailureAdvice(error)) {
      TextAppendCut(after, L"\n");
      TextAppendCut(after, advice);
    }
    TextUnit text[kFailureTextUnits + kRunningNamesUnits];
    TextFormatName(text, kFailureTextUnits + named, L"写文件", fileName, after);
    return MessageBoxW(nullptr, text, L"提示", MB_ABORTRETRYIGNORE);  // no owner: the wizard stays usable
  }

  // Named until they have ended, the user goes on or cancels.
  RunningVerdict ProgramsRunning(const TextUnit* names, int) override {
    constexpr size_t kTextUnits = 64 + kRunningNamesUnits;
    TextUnit text[kTextUnits] = {};
    TextAppendCut(text, L"以下程序正在运行，请关闭后点击\"重试\"，或点击\"继续\"在重新启动计算机后完成安装：");
    TextAppendCut(text, names);
    switch (MessageBoxW(page, text, L"提示", MB_CANCELTRYCONTINUE)) {
      case IDTRYAGAIN:
        return kLookAgain;
      case IDCONTINUE:
        LogEvent(L"continued while programs ran: the files they hold are replaced at the next restart");
        return kGoOnReplacingAtRestart;
      default:
        LogEvent(L"cancelled while programs ran: nothing installed");
        return kGiveUp;
    }
  }

  void RuntimeNotice() override {
    MessageBoxW(page, L"为了程序能正常运行，即将安装运行库...", L"提示", MB_OK);
  }

  bool RuntimeWait(bool begins, HANDLE resume) override {
    return SendMessageW(page, WM_RUNTIME_WAIT, begins ? 1 : 0, reinterpret_cast<LPARAM>(resume)) != 0;
  }

  void PayloadDamaged() override { ShowDamagedPayload(page); }
};

PageHost gHost;

DWORD WINAPI PageWorker(void* host) {
  PageHost& h = *static_cast<PageHost*>(host);
  int code = RunInstallation(h);
  SendMessageW(h.page, code == 0 ? WM_INSTALL_DONE : WM_INSTALL_ABORTED,
               static_cast<WPARAM>(code), 0);
  return 1;
}

}  // namespace

bool StartInstallWorker(HWND page, HWND status, HWND progress) {
  gHost.page = page;
  gHost.status = status;
  gHost.progress = progress;
  HANDLE thread = CreateThread(nullptr, 0, PageWorker, &gHost, 0, nullptr);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  return true;
}

void ShowDamagedPayload(HWND owner) {
  MessageBoxW(owner, L"安装数据已损坏，无法继续安装!", L"提示", MB_OK);
}
