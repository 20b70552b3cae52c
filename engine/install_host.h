// What the installation worker asks of whoever runs it: the progress page
// (boxes over the wizard, its status line and bar) or a silent
// installation (retries and the log). The worker shows nothing itself and
// decides nothing that a person or a deployment decides.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "text.h"

// What to do while programs run from the installation folder.
enum RunningVerdict {
  kLookAgain,               // they may have ended
  kGoOnReplacingAtRestart,  // install; what they hold is replaced at the next restart
  kGiveUp,                  // cancelled: nothing installed (1602)
};

class InstallHost {
 public:
  // Whether someone sees the installation: the pause after each entry that
  // lets the bar be followed, a location-0 document opened for the user and
  // the runtime installer's own window (else its quiet arguments) are for
  // them alone.
  virtual bool Watched() const = 0;
  // The window that owns what the shell shows; null: none.
  virtual HWND Owner() const = 0;

  virtual void Status(const TextUnit* text) = 0;
  virtual void Progress(int position) = 0;

  // The write of `fileName` failed with `error` (`path`: its target, null
  // where none could be composed), the `failures`th time for this entry:
  // IDRETRY, IDIGNORE or IDABORT; or IDCONTINUE: try again, and a file
  // still in use is left for the next restart to replace.
  virtual int WriteFailed(const TextUnit* fileName, const TextUnit* path, uint32_t error,
                          int failures) = 0;

  // The programs `names` run from the installation folder, seen for the
  // `looks`th time before the first write.
  virtual RunningVerdict ProgramsRunning(const TextUnit* names, int looks) = 0;

  // Just before the runtime installer is started.
  virtual void RuntimeNotice() = 0;

  // The wait for the runtime installer `begins`, or has ended (`resume` a
  // manual-reset event): true at the end holds the worker, writing
  // nothing, until the host sets `resume`.
  virtual bool RuntimeWait(bool begins, HANDLE resume) = 0;

  // The payload is missing or damaged: nothing is installed.
  virtual void PayloadDamaged() = 0;

 protected:
  ~InstallHost() = default;
};
