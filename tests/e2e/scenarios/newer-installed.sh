# The default installation, then its uninstall entry says a newer version
# than this setup's is installed.
before() {
  drive default || fail "the first installation (default.steps) did not come true"
  set_display_version 2.0.1
  snapshot before
}
check() {
  snapshot after
  compare_snapshots before after '^$'
  log_has "version 2.0.1 is installed, newer than this setup's 2.0"
  log_has 'written: C:\Program Files\ONDIX_soft\\Quelmar.exe' 0
  log_last 'exit code 1638'
}
