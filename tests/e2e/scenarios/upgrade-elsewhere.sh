# The first installation, in C:\Typed Apps with the group Kestrel\Tools, by
# its own steps.
before() { drive ../stages/upgrade-first || fail "the first installation (upgrade-first.steps) did not come true"; }
check() {
  same_file "$drive_c/Typed Apps/Quelmar.exe" "$demo/Quelmar.exe"
  link_points "$programs/Kestrel/Tools/Taviro.lnk" 'C:\Typed Apps\Quelmar.exe'
  links_in "$programs/Kestrel/Tools" "Taviro.lnk 御载Taviro.lnk"
  absent "$drive_c/Program Files/ONDIX_soft"
  absent "$programs/Tavirov2.0"
  check_uninstall_entry Taviro 'C:\\Typed Apps\\' 'Kestrel\\Tools'
}
