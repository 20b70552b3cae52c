// Settings of the product this setup program installs.
#include "setup_profile.h"

// A value too long for its capacity fails to compile here.
const SetupProfile gSetupProfile = {
    WithinUnits<kProductNameUnits>(T16("Taviro")),
    WithinUnits<kGroupNameUnits>(T16("Tavirov2.0")),
    WithinUnits<kProgramFileUnits>(T16("Quelmar.exe")),
    WithinUnits<kProgramFileUnits>(T16("UnInstall.exe")),
    T16("Taviro安装程序"),
    T16("Program Files\\ONDIX_soft\\"),
    T16("Ondix"),
    T16("vcredist_x86.exe"),
    {T16("msvcm90.dll"), T16("msvcp90.dll"), T16("msvcr90.dll")},
    T16("/q"),
};

void ResetInstallState(InstallState* state, const SetupProfile& profile) {
  state->InstallDir[0] = 0;
  TextCopy(state->GroupName, profile.DefaultGroupName);
  state->ProgramsDir[0] = 0;
  state->StartMenuDir[0] = 0;
  state->CreateDesktopIcon = 1;
  state->Silent = 0;
}

namespace {
InstallState MakeInitialState() {
  InstallState state;
  ResetInstallState(&state, gSetupProfile);
  return state;
}
}  // namespace

InstallState gInstallState = MakeInitialState();
