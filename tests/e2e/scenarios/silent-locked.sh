before() { earlier_bytes "$system32/QuelmarHook.dll" 'earlier hook'; }
check() {
  local dir="$drive_c/Program Files/ONDIX_soft" win='C:\Program Files\ONDIX_soft'
  local hook='C:\windows\system32\QuelmarHook.dll'
  holds "$system32/QuelmarHook.dll" 'earlier hook'
  log_has "write failed: $hook: error 32" 3
  log_has "in use, replaced at the next restart: $hook"
  log_has "folder: $win\\"
  record_lists "$hook" "$demo/QuelmarHook.dll"
  log_last 'exit code 3010'
  # All users' links, none of the user's own.
  link_points "$common_desktop/Taviro.lnk" "$win\\Quelmar.exe"
  absent "$home/Desktop/Taviro.lnk"
  restart_prefix
  same_file "$system32/QuelmarHook.dll" "$demo/QuelmarHook.dll"
  no_temporary_files "$system32"
  check_install "$dir" "$win" "$common_programs/Tavirov2.0"
}
