# The default installation at 144 DPI: every page laid out at that scale.
dpi=144
check() { check_default_install; }
