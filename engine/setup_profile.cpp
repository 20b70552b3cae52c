// Settings of the product this setup program installs, as the build's
// manifest names them: taviro-pack writes taviro_product.h from its
// [product] table.
#include "setup_profile.h"

#include "taviro_product.h"

// A value too long for its capacity fails to compile here.
const SetupProfile gSetupProfile = {
    WithinUnits<kProductNameUnits>(TAVIRO_PRODUCT_NAME),
    WithinUnits<kGroupNameUnits>(TAVIRO_DEFAULT_GROUP),
    WithinUnits<kProgramFileUnits>(TAVIRO_MAIN_PROGRAM),
    WithinUnits<kProgramFileUnits>(TAVIRO_UNINSTALLER),
    WithinUnits<kSetupTitleUnits>(TAVIRO_SETUP_TITLE),
    WithinUnits<kDefaultFolderTailUnits>(TAVIRO_DEFAULT_FOLDER),
    WithinUnits<kUrlSchemeUnits>(TAVIRO_URL_SCHEME),
    WithinUnits<kProgramFileUnits>(TAVIRO_RUNTIME_INSTALLER),
    {WithinUnits<kProgramFileUnits>(TAVIRO_RUNTIME_LIBRARY_1),
     WithinUnits<kProgramFileUnits>(TAVIRO_RUNTIME_LIBRARY_2),
     WithinUnits<kProgramFileUnits>(TAVIRO_RUNTIME_LIBRARY_3)},
    WithinUnits<kRuntimeArgumentsUnits>(TAVIRO_RUNTIME_QUIET_ARGUMENTS),
    WithinUnits<kVersionUnits>(TAVIRO_PRODUCT_VERSION),
    WithinUnits<kPublisherUnits>(TAVIRO_PUBLISHER),
    WithinUnits<kWebAddressUnits>(TAVIRO_WEB_ADDRESS),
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
