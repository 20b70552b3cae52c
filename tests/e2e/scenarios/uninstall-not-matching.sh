# The default installation, then lines added to its record by hand, the
# digest in the uninstall entry left as the setup wrote it: the uninstaller
# removes nothing, with a box, and silently too.
before() {
  mkdir -p "$drive_c/victim"
  printf 'keep me' >"$drive_c/victim/a.txt"
  drive default || fail "the installation (default.steps) did not come true"
  add_record_lines "$(file_line 'C:\victim\a.txt' "$drive_c/victim/a.txt")"
}
check() {
  check_default_install
  holds "$drive_c/victim/a.txt" 'keep me'
  if [ -f "$drive_c/Program Files/ONDIX_soft/InstallRecord.txt" ]; then pass "the record stays"; else fail "the record is gone"; fi
}
