before() { earlier_program 'earlier Quelmar'; }
check() {
  local dir="$drive_c/Program Files/ONDIX_soft" win='C:\Program Files\ONDIX_soft'
  holds "$dir/Quelmar.exe" 'earlier Quelmar'
  same_file "$dir/UnInstall.exe" "$demo_uninstaller"
  no_temporary_files "$dir"
  log_has "write failed: $win\\\\Quelmar.exe: error 32" 4
  log_has "left out: $win\\\\Quelmar.exe"
  log_has "folder: $win\\"
  log_last 'exit code 2'
  # All users' links, none of the user's own.
  link_points "$common_desktop/Taviro.lnk" "$win\\Quelmar.exe"
  absent "$home/Desktop/Taviro.lnk"
}
