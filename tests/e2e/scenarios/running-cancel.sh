# The earlier program stays as it was, and nothing else is installed.
before() {
  mkdir -p "$drive_c/Program Files/ONDIX_soft"
  cp "$demo_uninstaller" "$drive_c/Program Files/ONDIX_soft/Quelmar.exe"
}
check() {
  same_file "$drive_c/Program Files/ONDIX_soft/Quelmar.exe" "$demo_uninstaller"
  absent "$drive_c/Program Files/ONDIX_soft/bin"
  absent "$drive_c/Program Files/ONDIX_soft/UnInstall.exe"
  absent "$home/Desktop/Taviro.lnk"
  absent "$programs/Tavirov2.0"
  absent "$work/cwd/vcredist_x86.exe"
  no_key 'HKEY_LOCAL_MACHINE\Software\Classes\Ondix'
}
