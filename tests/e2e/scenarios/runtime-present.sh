# The prefix may lack one of them: a copy of another real one stands in.
before() {
  for lib in msvcm90 msvcp90 msvcr90; do
    [ -e "$system32/$lib.dll" ] || cp "$system32/msvcr90.dll" "$system32/$lib.dll"
    cp "$system32/$lib.dll" "$work/$lib.before"
  done
}
check() {
  for lib in msvcm90 msvcp90 msvcr90; do
    if cmp -s "$system32/$lib.dll" "$work/$lib.before"; then pass "$lib.dll left as it was"; else fail "$lib.dll was rewritten"; fi
  done
  check_default_install
}
