check() { check_nothing_installed; }
