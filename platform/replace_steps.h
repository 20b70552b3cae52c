// The two steps of ReplaceFileSafely that tests put their own in for: the
// rename, to behave as Windows does where Wine does not, and the flush, to
// fail as a disk that loses the write would. Nothing else sets them.
#pragma once

#include "text.h"

// The rename ReplaceFileSafely makes: `file` (a HANDLE opened with DELETE)
// renamed over `to`, replacing it. Tests put one in that behaves as Windows
// does where Wine does not. Nonzero on success, else the error is the
// thread's last error.
typedef int(__stdcall* ReplacingRename)(void* file, const TextUnit* to);
extern ReplacingRename gReplacingRename;
// The system's own: SetFileInformationByHandle with FileRenameInfo.
int __stdcall RenameOverByHandle(void* file, const TextUnit* to);

// The flush of the new file before that rename (FlushFileBuffers); tests put
// in one that fails, as a disk that loses the write would.
typedef int(__stdcall* ReplacingFlush)(void* file);
extern ReplacingFlush gReplacingFlush;
