before() { earlier_program 'earlier Quelmar'; }
check() {
  local dir="$drive_c/Program Files/ONDIX_soft" win='C:\Program Files\ONDIX_soft'
  holds "$dir/Quelmar.exe" 'earlier Quelmar'
  for lib in QmCore QmRender QmNet QmStore; do same_file "$dir/bin/$lib.dll" "$demo/$lib.dll"; done
  same_file "$dir/UnInstall.exe" "$demo_uninstaller"
  no_temporary_files "$dir"
  # The earlier program is in place: the links may point at it.
  link_points "$home/Desktop/Taviro.lnk" "$win\\Quelmar.exe"
  reg_line 'HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Taviro' '"DisplayName"="Taviro"'
}
