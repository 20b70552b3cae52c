check() {
  check_nothing_installed
  absent "$drive_c/Program Files/ONDIX_soft"
  if [ -e "$work/bad.log" ]; then fail "a bad command line wrote its log"; else pass "no log for a bad command line"; fi
  log_has 'folder refused: C:\: a drive or share itself'
  log_last 'exit code 1'
  # The usage box, as the README shows it.
  cp "$work/pictures/01-box.bmp" "$work/pictures/usage.bmp" 2>/dev/null
}
