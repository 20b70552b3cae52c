before() { rm -f "$system32"/msvcm90.dll "$system32"/msvcp90.dll "$system32"/msvcr90.dll; }
check() {
  for lib in msvcm90 msvcp90 msvcr90; do same_file "$system32/$lib.dll" "$demo/$lib.dll"; done
  check_default_install
}
