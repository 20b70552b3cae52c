# An earlier installation's main program, a copy of the tests' sleeper (its
# bytes are not the new ones), runs from the installation folder.
dir="$drive_c/Program Files/ONDIX_soft"
before() {
  mkdir -p "$dir"
  cp "$build/tests/win32/taviro_sleeper.exe" "$dir/Quelmar.exe"
}
check() {
  local win='C:\Program Files\ONDIX_soft'
  same_file "$dir/Quelmar.exe" "$build/tests/win32/taviro_sleeper.exe"
  log_has 'continued while programs ran: the files they hold are replaced at the next restart'
  log_has "in use, replaced at the next restart: $win\\\\Quelmar.exe"
  record_lists "$win\\Quelmar.exe" "$demo/Quelmar.exe"
  log_last 'exit code 3010'
  restart_prefix
  check_default_install
  no_temporary_files "$dir"
}
