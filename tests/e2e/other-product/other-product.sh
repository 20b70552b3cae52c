# Everything the other product's manifest names, in place with its values.
# $product_files: the files its manifest packed.
check() {
  local dir="$drive_c/Program Files/Kestrel/Vendra" win='C:\Program Files\Kestrel\Vendra'
  same_file "$dir/Vendra.exe" "$product_files/Quelmar.exe"
  same_file "$dir/Remove.exe" "$product_files/UnInstall.exe"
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
  reg_line 'HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Vendra' \
    '"DisplayName"="Vendra"'
  reg_line 'HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Vendra' \
    '"UninstallString"="\"C:\\Program Files\\Kestrel\\Vendra\\\\Remove.exe\""'
  check_uninstall_entry Vendra 'C:\\Program Files\\Kestrel\\Vendra\\' 'Kestrel Vendra' \
    '"DisplayIcon"="C:\\Program Files\\Kestrel\\Vendra\\Vendra.exe,0"' '"DisplayVersion"="3.1.4"' \
    '"Publisher"="Kestrel Works"' '"URLInfoAbout"="https://kestrel.example/vendra"'
  # Nothing of the demo product.
  absent "$drive_c/Program Files/ONDIX_soft"
  absent "$work/cwd/vcredist_x86.exe"
  no_key 'HKEY_LOCAL_MACHINE\Software\Classes\Ondix'
  no_key 'HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Taviro'
}
