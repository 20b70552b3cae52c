// The product settings compiled into this build, and the choices the user
// makes in the wizard. Both exist once per process.
#pragma once

#include <stdint.h>

#include "capacities.h"
#include "product_table.h"
#include "text.h"

// Each text fits the capacity named beside it (taviro-pack checks the
// manifest's values; the initializer checks them again with WithinUnits,
// so a value too long fails to compile). Kept as pointers to their
// literals, not as arrays of their full capacity, which put a kilobyte of
// zeros into the program.
struct SetupProfile {
#define TAVIRO_PROFILE_FIELD(field, key, macro, units, required, check) const TextUnit* field;
  TAVIRO_PRODUCT_TEXTS(TAVIRO_PROFILE_FIELD)
#undef TAVIRO_PROFILE_FIELD
  const TextUnit* RuntimeLibraryNames[kRuntimeLibraryCount];  // kProgramFileUnits; empty: unused
};

template <size_t Capacity, size_t Units>
constexpr const TextUnit* WithinUnits(const TextUnit (&text)[Units]) {
  static_assert(Units <= Capacity, "a profile text longer than its capacity");
  return text;
}

struct InstallState {
  TextUnit InstallDir[kInstallDirUnits];  // expected to end with "\"
  TextUnit GroupName[kGroupNameUnits];    // relative to ProgramsDir
  TextUnit ProgramsDir[kProgramsDirUnits];
  TextUnit StartMenuDir[kStartMenuDirUnits];
  int32_t CreateDesktopIcon;
  // The links in the all-users Start menu and desktop: a deployment tool
  // runs the setup as SYSTEM, whose own profile nobody sees (/S).
  int32_t LinksForAllUsers;
};

// Compiled from the manifest's [product] table (setup_profile.cpp, with
// the header taviro-pack writes from it).
extern const SetupProfile gSetupProfile;

// Starts out as a new process has it: GroupName holds DefaultGroupName,
// CreateDesktopIcon is 1, every other text is empty.
extern InstallState gInstallState;

void ResetInstallState(InstallState* state, const SetupProfile& profile);
