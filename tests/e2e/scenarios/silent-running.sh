# An earlier installation's main program (the demo's own), left as it was.
before() {
  mkdir -p "$drive_c/Program Files/ONDIX_soft"
  cp "$demo/Quelmar.exe" "$drive_c/Program Files/ONDIX_soft/Quelmar.exe"
}
check() {
  local dir="$drive_c/Program Files/ONDIX_soft"
  same_file "$dir/Quelmar.exe" "$demo/Quelmar.exe"
  absent "$dir/UnInstall.exe"
  absent "$dir/bin"
  absent "$common_programs/Tavirov2.0"
  no_key 'HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Taviro'
  log_has 'running from the installation folder: Quelmar.exe' 4
  log_has 'the programs did not end: nothing installed'
  log_has 'written: vcredist_x86.exe' 0
  log_last 'exit code 1'
}
