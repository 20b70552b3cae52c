// Starting what the setup installed as the signed-in user: the installed
// program after Finish, the files of the private folder that are no program.
#pragma once

#include <windows.h>

// Asks the desktop shell to open `program`, so that it runs as the
// signed-in user rather than with the setup program's administrator rights;
// where the shell does not offer that, opens it from this process. Either
// way it starts in this process's current folder. The start's own result is
// not looked at. Needs COM on the calling thread.
void StartAsSignedInUser(const wchar_t* program);

// The desktop shell's way alone: false where it is not available.
bool OpenThroughDesktopShell(const wchar_t* program, const wchar_t* folder);
