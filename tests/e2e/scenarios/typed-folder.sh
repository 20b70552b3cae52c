check() {
  same_file "$drive_c/Typed Apps/Quelmar.exe" "$demo/Quelmar.exe"
  same_file "$drive_c/Typed Apps/bin/QmCore.dll" "$demo/QmCore.dll"
  link_points "$home/Desktop/Taviro.lnk" 'C:\Typed Apps\Quelmar.exe'
  absent "$drive_c/Program Files/ONDIX_soft"
}
