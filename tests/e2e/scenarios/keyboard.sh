check() { check_default_install; }
