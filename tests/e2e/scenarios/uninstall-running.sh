# The default installation, then the uninstaller while its main program runs.
before() { drive default || fail "the installation (default.steps) did not come true"; }
check() { check_nothing_installed; }
