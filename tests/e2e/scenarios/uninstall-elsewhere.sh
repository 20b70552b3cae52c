# A silent installation into a folder of two new levels, then its silent
# removal: after a restart the prefix is as before, the folders the setup
# made included.
before() {
  restart_prefix
  snapshot before
}
check() {
  restart_prefix  # what was left to it goes now
  snapshot after
  compare_snapshots before after '^$'
}
