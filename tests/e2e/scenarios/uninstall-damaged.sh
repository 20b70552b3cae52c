# The default installation with its record damaged, then the uninstaller.
before() {
  drive default || fail "the installation (default.steps) did not come true"
  sed -i '3s/.*/folder\tProgram Files/' "$drive_c/Program Files/ONDIX_soft/InstallRecord.txt"
}
check() {
  check_default_install
  if [ -f "$drive_c/Program Files/ONDIX_soft/InstallRecord.txt" ]; then pass "the record stays"; else fail "the record is gone"; fi
}
