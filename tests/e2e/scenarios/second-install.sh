# The first installation is the default one, by its own steps.
before() { drive default || fail "the first installation (default.steps) did not come true"; }
check() { check_default_install; }
