# The default installation, then the demo's uninstaller: the prefix is as it
# was before, but for what the system shares (the runtime libraries).
before() {
  restart_prefix  # both pictures of the prefix are taken after a start
  snapshot before
  drive default || fail "the installation (default.steps) did not come true"
}
check() {
  restart_prefix  # the uninstaller's copy of itself goes at the next start
  snapshot after
  compare_snapshots before after '^$'
}
