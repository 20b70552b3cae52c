unprivileged=1
before() {
  mkdir -p "$drive_c/Program Files/ONDIX_soft"
  chmod 555 "$drive_c/Program Files/ONDIX_soft"
}
check() {
  local dir="$drive_c/Program Files/ONDIX_soft"
  chmod 755 "$dir"
  absent "$dir/Quelmar.exe"
  absent "$dir/UnInstall.exe"
  absent "$dir/InstallRecord.txt"
  no_temporary_files "$dir"
  absent "$home/Desktop/Taviro.lnk"
  absent "$programs/Tavirov2.0/Taviro.lnk"
  absent "$programs/Tavirov2.0/御载Taviro.lnk"
  reg_line 'HKEY_LOCAL_MACHINE\Software\Classes\Ondix' '@="\"C:\\Program Files\\ONDIX_soft\\Quelmar.exe\" \"%l\""' 0
  no_key 'HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Taviro'
  # The system folder's entries were written all the same.
  same_file "$system32/QuelmarHook.dll" "$demo/QuelmarHook.dll"
}
