// Settings of the product this setup program installs, as the build's
// manifest names them: taviro-pack writes taviro_product.h from its
// [product] table.
#include "setup_profile.h"

#include "taviro_product.h"

// A value too long for its capacity fails to compile here.
const SetupProfile gSetupProfile = {
#define TAVIRO_PROFILE_VALUE(field, key, macro, units, required, check) WithinUnits<units>(macro),
    TAVIRO_PRODUCT_TEXTS(TAVIRO_PROFILE_VALUE)
#undef TAVIRO_PROFILE_VALUE
    {WithinUnits<kProgramFileUnits>(TAVIRO_RUNTIME_LIBRARY_1),
     WithinUnits<kProgramFileUnits>(TAVIRO_RUNTIME_LIBRARY_2),
     WithinUnits<kProgramFileUnits>(TAVIRO_RUNTIME_LIBRARY_3)},
};

void ResetInstallState(InstallState* state, const SetupProfile& profile) {
  state->InstallDir[0] = 0;
  TextCopy(state->GroupName, profile.DefaultGroupName);
  state->ProgramsDir[0] = 0;
  state->StartMenuDir[0] = 0;
  state->CreateDesktopIcon = 1;
  state->LinksForAllUsers = 0;
}

namespace {
InstallState MakeInitialState() {
  InstallState state;
  ResetInstallState(&state, gSetupProfile);
  return state;
}
}  // namespace

InstallState gInstallState = MakeInitialState();
