before() { drive ../stages/upgrade-first || fail "the first installation (upgrade-first.steps) did not come true"; }
check() {
  local win='C:\Typed Apps'
  same_file "$drive_c/Typed Apps/Quelmar.exe" "$demo/Quelmar.exe"
  link_points "$common_programs/Kestrel/Tools/Taviro.lnk" "$win\\Quelmar.exe"
  absent "$drive_c/Program Files/ONDIX_soft"
  log_has "folder: $win\\"
  # The same files as the first installation's: left as they are.
  log_has "unchanged: $win\\\\Quelmar.exe"
  log_has "unchanged: $win\\bin\\QmCore.dll"
  log_has "written: $win\\\\Quelmar.exe" 0
  log_has "group: Kestrel\\Tools in C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Kestrel\\Tools"
  check_uninstall_entry Taviro 'C:\\Typed Apps\\' 'Kestrel\\Tools'
  log_last 'exit code 0'
}
