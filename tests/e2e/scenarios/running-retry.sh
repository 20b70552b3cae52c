# An earlier installation's main program (the demo's own) where the default
# installation puts it.
before() {
  mkdir -p "$drive_c/Program Files/ONDIX_soft"
  cp "$demo/Quelmar.exe" "$drive_c/Program Files/ONDIX_soft/Quelmar.exe"
}
check() { check_default_install; }
