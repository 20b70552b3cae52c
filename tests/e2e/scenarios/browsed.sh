before() { mkdir -p "$drive_c/Apps" "$programs/Tools"; }
check() {
  same_file "$drive_c/Apps/Quelmar.exe" "$demo/Quelmar.exe"
  same_file "$drive_c/Apps/bin/QmNet.dll" "$demo/QmNet.dll"
  absent "$home/Desktop/Taviro.lnk"
  link_points "$programs/Tools/Tavirov2.0/Taviro.lnk" 'C:\Apps\Quelmar.exe'
  links_in "$programs/Tools/Tavirov2.0" "Taviro.lnk 御载Taviro.lnk"
  reg_line 'HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Taviro' \
    '"UninstallString"="\"C:\\Apps\\\\UnInstall.exe\""'
}
