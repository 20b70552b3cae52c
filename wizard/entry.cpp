// Entry point of the setup program.
#include <math.h>

#include "setup_modes.h"

// The one way out: every end returns its code through RunSetup.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { return RunSetup(instance); }

// The runtime library's own handler of maths errors prints to a console
// this program does not have; the program does no such maths. Handled
// here, it leaves the handler and its texts out of the program.
extern "C" int __cdecl _matherr(struct _exception*) { return 0; }
