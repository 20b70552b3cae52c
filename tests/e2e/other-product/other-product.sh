# Everything the other product's manifest names, in place with its values;
# then its removal through the uninstall entry, twice: asked (UninstallString,
# the boxes naming the product) and, after a silent installation, unseen
# (QuietUninstallString, with a log). Each time the prefix is as it was.
# $product_files: the files its manifest packed.
uninstall_key='HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Vendra'
before() {
  restart_prefix
  snapshot before
}
# uninstall_command VALUE: the entry's command line, as regedit's text unescaped.
uninstall_command() {
  export_reg "$uninstall_key" | sed -n "s/^\"$1\"=\"\\(.*\\)\"\$/\\1/p" | perl -pe 's/\\(.)/$1/g'
}
# removed_as_before NAME: once the uninstaller's copy has gone at the next
# start, the prefix is as before the installation.
removed_as_before() {
  restart_prefix
  snapshot "$1"
  compare_snapshots before "$1" '^$'
}
check() {
  local dir="$drive_c/Program Files/Kestrel/Vendra" win='C:\Program Files\Kestrel\Vendra'
  same_file "$dir/Vendra.exe" "$product_files/Quelmar.exe"
  same_file "$dir/Remove.exe" "$build/uninstaller/taviro-uninstaller.exe"
  same_file "$dir/lib/vendra-core.dll" "$product_files/QmCore.dll"
  same_file "$dir/docs/readme.rtf" "$product_files/../licence.rtf"
  link_points "$home/Desktop/Vendra.lnk" "$win\\Vendra.exe"
  link_points "$programs/Kestrel Vendra/Vendra.lnk" "$win\\Vendra.exe"
  link_points "$programs/Kestrel Vendra/御载Vendra.lnk" "$win\\Remove.exe"
  links_in "$programs/Kestrel Vendra" "Vendra.lnk 御载Vendra.lnk"
  local command='"\"C:\\Program Files\\Kestrel\\Vendra\\Vendra.exe\" \"%l\""'
  reg_line 'HKEY_LOCAL_MACHINE\Software\Classes\vendra' '@="vendra"'
  reg_line 'HKEY_LOCAL_MACHINE\Software\Classes\vendra' "\"URL Protocol\"=$command"
  reg_line 'HKEY_LOCAL_MACHINE\Software\Classes\vendra' "@=$command"
  reg_line "$uninstall_key" '"DisplayName"="Vendra"'
  reg_line "$uninstall_key" '"UninstallString"="\"C:\\Program Files\\Kestrel\\Vendra\\\\Remove.exe\""'
  reg_line "$uninstall_key" \
    '"QuietUninstallString"="\"C:\\Program Files\\Kestrel\\Vendra\\\\Remove.exe\" /S"'
  check_uninstall_entry Vendra 'C:\\Program Files\\Kestrel\\Vendra\\' 'Kestrel Vendra' \
    '"DisplayIcon"="C:\\Program Files\\Kestrel\\Vendra\\Vendra.exe,0"' '"DisplayVersion"="3.1.4"' \
    '"Publisher"="Kestrel Works"' '"URLInfoAbout"="https://kestrel.example/vendra"'
  # Nothing of the demo product.
  absent "$drive_c/Program Files/ONDIX_soft"
  absent "$work/cwd/vcredist_x86.exe"
  no_key 'HKEY_LOCAL_MACHINE\Software\Classes\Ondix'
  no_key 'HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Taviro'

  TAVIRO_UNINSTALL=$(uninstall_command UninstallString) && export TAVIRO_UNINSTALL
  drive other-product-uninstall || fail "the removal (other-product-uninstall.steps) did not come true"
  removed_as_before asked

  drive other-product-silent || fail "the silent installation did not come true"
  TAVIRO_UNINSTALL=$(uninstall_command QuietUninstallString) && export TAVIRO_UNINSTALL
  drive other-product-quiet-uninstall || fail "the silent removal did not come true"
  log_has "removed $win\\Vendra.exe"
  log_has "removed key HKLM\\Software\\Classes\\vendra"
  log_last 'exit code 0'
  removed_as_before unseen
}
