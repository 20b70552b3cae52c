before() {
  mkdir -p "$drive_c/Program Files/ONDIX_soft"
  printf 'earlier Quelmar' >"$drive_c/Program Files/ONDIX_soft/Quelmar.exe"
}
check() {
  check_default_install
  no_temporary_files "$drive_c/Program Files/ONDIX_soft"
}
