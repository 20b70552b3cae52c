before() { earlier_program 'earlier Quelmar'; }
check() {
  check_default_install
  no_temporary_files "$drive_c/Program Files/ONDIX_soft"
}
