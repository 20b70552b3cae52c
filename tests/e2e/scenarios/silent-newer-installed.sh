# A silent older setup over a newer installation writes nothing (1638, by
# the stage's steps); then the same version, written with more numbers,
# installs again.
before() {
  drive default || fail "the first installation (default.steps) did not come true"
  set_display_version 2.0.1
  snapshot before
  drive ../stages/silent-over-newer || fail "the silent setup over 2.0.1 did not end with 1638"
  snapshot after
  set_display_version 2.0.0.0
}
check() {
  compare_snapshots before after '^$'
  local newer
  newer=$(sed -e 's/^[0-9-]* [0-9:.]* //' -e 's/\r$//' "$work/newer.log" 2>/dev/null | tail -n 3)
  if [ "$newer" = "$(printf '%s\n' "version 2.0.1 is installed, newer than this setup's 2.0" 'nothing installed' 'exit code 1638')" ]; then
    pass "the silent setup over 2.0.1 logged why it installed nothing"
  else
    fail "the silent setup over 2.0.1 logged: $newer"
  fi
  # The same files again: found in place, left as they are.
  log_has 'unchanged: C:\Program Files\ONDIX_soft\\Quelmar.exe'
  reg_line 'HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Taviro' '"DisplayVersion"="2.0"'
  log_last 'exit code 0'
}
