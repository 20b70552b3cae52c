# The first installation in C:\Typed Apps (upgrade-first.steps), one of its
# files changed since and a file of the user's beside them; then the
# upgrade goes into another folder.
old="$drive_c/Typed Apps"
before() {
  drive ../stages/upgrade-first || fail "the first installation (upgrade-first.steps) did not come true"
  printf 'changed' >"$old/Tmp/note.txt"
  printf 'mine' >"$old/mine.txt"
}
check() {
  # Of the first folder, only the changed file and the user's own.
  local left
  left=$(cd "$old" 2>/dev/null && find . -mindepth 1 | sort | tr '\n' ' ')
  if [ "$left" = "./Tmp ./Tmp/note.txt ./mine.txt " ]; then pass "the first folder holds only what was changed and the user's own"; else fail "the first folder holds: $left"; fi
  holds "$old/Tmp/note.txt" 'changed'
  holds "$old/mine.txt" 'mine'
  check_install "$drive_c/Other Place" 'C:\Other Place' "$programs/Other Group" "$home/Desktop/Taviro.lnk"
  check_uninstall_entry Taviro 'C:\\Other Place\\' 'Other Group'
  # The earlier group's links went, and the folders it made for them.
  absent "$programs/Kestrel"
  log_has 'removing the earlier installation in C:\Typed Apps\'
  log_has 'removed, of the earlier installation: C:\Typed Apps\Quelmar.exe'
  log_has 'removed, of the earlier installation: C:\Typed Apps\bin\QmCore.dll'
  log_has 'kept, changed since the earlier installation: C:\Typed Apps\Tmp\note.txt'
  log_last 'exit code 0'
}
