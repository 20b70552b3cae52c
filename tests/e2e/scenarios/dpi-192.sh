# The default installation at 192 DPI: every page laid out at that scale.
dpi=192
check() { check_default_install; }
