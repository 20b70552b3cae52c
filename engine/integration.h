// Shortcuts, URL scheme and uninstall entry: what ties an installation into
// the system once its files are written.
#pragma once

#include "setup_profile.h"
#include "text.h"

constexpr size_t kProgramPathUnits = 260;
constexpr size_t kQuotedPathUnits = kProgramPathUnits + 2;
constexpr size_t kQuietCommandUnits = kQuotedPathUnits + 3;  // and " /S"
constexpr size_t kLinkNameUnits = 256;
constexpr size_t kLinkPathUnits = 260;
constexpr size_t kOpenCommandUnits = 800;
constexpr size_t kUninstallKeyUnits = 300;

// The uninstall entry's value of our own that names the Start-menu group
// the links went into.
constexpr TextUnit kStartMenuGroupValue[] = T16("StartMenuGroup");

// The product's uninstall entry under HKEY_LOCAL_MACHINE:
// "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\" + ProductName.
bool UninstallEntryKey(TextUnit (&keyPath)[kUninstallKeyUnits]);

// Writes the shell link `linkName`.lnk (which may hold "\" for a sub-folder
// that exists already) into the special folder `csidl`, pointing at
// `target` and holding nothing else. 1 when the link was saved; 0 when
// nothing was written: no shell link object, a special folder that cannot
// be resolved, a link path beyond 259 units, or a save that failed (a
// missing or read-only folder).
int CreateShortcut(const TextUnit* target, const TextUnit* linkName, int csidl);

// The main program's path: InstallDir followed by MainProgramFile. False
// (and `path` empty) when it does not fit.
bool MainProgramPath(TextUnit (&path)[kProgramPathUnits]);

// Desktop link (when CreateDesktopIcon), the two Start-menu group links, the
// URL scheme keys (none when the product has no scheme) and the uninstall
// entry with what the list of installed programs shows, from gSetupProfile
// and gInstallState. A text that does not fit its capacity leaves out the
// link or value that needs it. A link or the open command is written only
// when the main program is in place, the uninstaller's link and the
// uninstall entry only when the uninstaller is. Every link and registry key
// or value that should be written and is not is a failed item of
// gInstallReport. The Start-menu folders it made are removed again when no
// link is in them.
void RegisterInstallation();

// Whether the Start-menu links of `group` ("\"-separated, under
// `programsDir`) and, when `desktopLink`, the desktop link would fit the
// paths CreateShortcut composes for them. A desktop folder that cannot be
// resolved is not the group's fault: true for it.
bool ShortcutLinksFit(const TextUnit* programsDir, const TextUnit* group, bool desktopLink,
                      int desktopFolder);

// The special folders of the links: the current user's, or, for a silent
// installation (run by deployment tools as SYSTEM, whose own profile no
// user sees), those of all users.
int ProgramsFolderId(const InstallState& state);
int DesktopFolderId(const InstallState& state);

// A Start-menu group as the shortcut page takes it (and /GROUP=): a valid
// group name whose StartMenuDir (`programsDir`, "\", `group`) and links
// fit. Fills `startMenu` when it is taken.
bool AcceptGroup(const TextUnit* group, const TextUnit* programsDir, bool desktopLink,
                 int desktopFolder, TextUnit (&startMenu)[kStartMenuDirUnits]);
