# An earlier installation whose main program runs and holds one of its
# libraries open: the program is a copy of the tests' sleeper, so that its
# bytes are not the new ones.
dir="$drive_c/Program Files/ONDIX_soft"
before() {
  mkdir -p "$dir/bin"
  cp "$build/tests/win32/taviro_sleeper.exe" "$dir/Quelmar.exe"
  earlier_bytes "$dir/bin/QmCore.dll" 'earlier QmCore'
}
check() {
  local win='C:\Program Files\ONDIX_soft'
  # Until the restart the earlier files stay, the new ones beside them.
  same_file "$dir/Quelmar.exe" "$build/tests/win32/taviro_sleeper.exe"
  holds "$dir/bin/QmCore.dll" 'earlier QmCore'
  same_file "$dir/bin/QmRender.dll" "$demo/QmRender.dll"
  log_has 'running from the installation folder: Quelmar.exe' 4
  log_has 'the programs did not end: the files they hold are replaced at the next restart'
  log_has "in use, replaced at the next restart: $win\\bin\\QmCore.dll"
  log_has "in use, replaced at the next restart: $win\\\\Quelmar.exe"
  log_has "written: $win\\\\Quelmar.exe" 0
  record_lists "$win\\Quelmar.exe" "$demo/Quelmar.exe"
  record_lists "$win\\bin\\QmCore.dll" "$demo/QmCore.dll"
  link_points "$common_programs/Tavirov2.0/Taviro.lnk" "$win\\Quelmar.exe"
  log_last 'exit code 3010'
  restart_prefix
  check_install "$dir" "$win" "$common_programs/Tavirov2.0"
  no_temporary_files "$dir"
}
