; The setup program's six pages and work as an NSIS installer, so that
; bench/run measures the two side by side. Built with makensis:
;   makensis -DOUT=... -DCOMPRESS=none|zlib|"/SOLID lzma" -DLICENCE=... [-DPAYLOAD=DIR]
;            [-DRUNTIME=EXE] [-DFIGURES=FILE] [-DAUTO] nsis-peer.nsi
; PAYLOAD: a folder whose files go to $INSTDIR\data, as the benchmark's
; payload entries do. RUNTIME: a program installed and waited for, as the
; runtime installer is. FIGURES: where the installer writes its processor
; time, peak private bytes, peak resident bytes and the processor time of
; the thread doing the work (as the worker thread is), when it is done.
; AUTO: every page but the progress page skipped, and the window closed at
; the end, so that the installation runs without a click.
Unicode true
!if "${COMPRESS}" == "none"
  SetCompress off
!else
  SetCompressor ${COMPRESS}
!endif

!include MUI2.nsh

Name "Taviro"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES\Taviro"
RequestExecutionLevel admin
!ifdef AUTO
  AutoCloseWindow true
!endif
!macro SkipWhenAuto
  !ifdef AUTO
    !define MUI_PAGE_CUSTOMFUNCTION_PRE Skip
  !endif
!macroend

Var StartMenuFolder

!insertmacro SkipWhenAuto
!insertmacro MUI_PAGE_WELCOME
!insertmacro SkipWhenAuto
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro SkipWhenAuto
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_STARTMENUPAGE_DEFAULTFOLDER "Tavirov2.0"
!insertmacro SkipWhenAuto
!insertmacro MUI_PAGE_STARTMENU Application $StartMenuFolder
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\Quelmar.exe"
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!insertmacro SkipWhenAuto
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_LANGUAGE "SimpChinese"

!ifdef AUTO
Function Skip
  Abort
FunctionEnd
!endif

Section
  SetOutPath "$INSTDIR\data"
!ifdef PAYLOAD
  File /r "${PAYLOAD}/*.*"
!endif
!ifdef RUNTIME
  SetOutPath "$INSTDIR"
  File "/oname=vcredist_x86.exe" "${RUNTIME}"
  ExecWait '"$INSTDIR\vcredist_x86.exe"'
!endif

  ; The links and registry entries the setup program writes.
  CreateShortCut "$DESKTOP\Taviro.lnk" "$INSTDIR\Quelmar.exe"
  !insertmacro MUI_STARTMENU_WRITE_BEGIN Application
    CreateDirectory "$SMPROGRAMS\$StartMenuFolder"
    CreateShortCut "$SMPROGRAMS\$StartMenuFolder\Taviro.lnk" "$INSTDIR\Quelmar.exe"
    CreateShortCut "$SMPROGRAMS\$StartMenuFolder\卸载Taviro.lnk" "$INSTDIR\UnInstall.exe"
  !insertmacro MUI_STARTMENU_WRITE_END
  WriteRegStr HKLM "Software\Classes\Ondix" "" "Ondix"
  WriteRegStr HKLM "Software\Classes\Ondix" "URL Protocol" '"$INSTDIR\Quelmar.exe" "%l"'
  WriteRegStr HKLM "Software\Classes\Ondix\DefaultIcon" "" "%SystemRoot%\system32\url.dll,0"
  WriteRegStr HKLM "Software\Classes\Ondix\Shell\open\command" "" '"$INSTDIR\Quelmar.exe" "%l"'
  WriteRegStr HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\Taviro" "DisplayName" "Taviro"
  WriteRegStr HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\Taviro" "UninstallString" "$INSTDIR\UnInstall.exe"

!ifdef FIGURES
  ; The same counters the worker harness reads: GetProcessTimes,
  ; GetProcessMemoryInfo and GetThreadTimes (this section's thread).
  System::Call 'kernel32::GetProcessTimes(p -1, *l .r1, *l .r2, *l .r3, *l .r4)'
  System::Int64Op $3 + $4
  Pop $5
  System::Int64Op $5 / 10000
  Pop $5
  System::Call 'kernel32::GetThreadTimes(p -2, *l .r1, *l .r2, *l .r3, *l .r4)'
  System::Int64Op $3 + $4
  Pop $9
  System::Int64Op $9 / 10000
  Pop $9
  System::Call '*(i 40, i, i, i, i, i, i, i, i, i) p .r0'
  System::Call 'psapi::GetProcessMemoryInfo(p -1, p r0, i 40)'
  System::Call '*$0(i, i, i .r6, i, i, i, i, i, i, i .r7)'
  System::Free $0
  FileOpen $8 "${FIGURES}" w
  FileWrite $8 "figures $5 $7 $6 $9$\r$\n"
  FileClose $8
!endif
SectionEnd
