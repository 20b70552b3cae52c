check() {
  local dir="$drive_c/Deploy Target/Taviro Files" win='C:\Deploy Target\Taviro Files'
  local group='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Deploy\Taviro'
  check_install "$dir" "$win" "$common_programs/Deploy/Taviro"
  absent "$home/Desktop/Taviro.lnk"
  absent "$common_desktop/Taviro.lnk"
  absent "$programs/Deploy"
  if iconv -f UTF-8 -t UTF-8 "$work/setup.log" >/dev/null 2>&1; then pass "the log is UTF-8"; else fail "the log is not UTF-8"; fi
  if grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} command line: .*taviro-setup\.exe" /S ' "$work/setup.log"; then
    pass "log: the command line, with its time"
  else
    fail "log: no timed command line"
  fi
  log_has "folder: $win\\"
  log_has "group: Deploy\\Taviro in $group"
  log_has "desktop link: no"
  log_has "written: $win\\bin\\QmCore.dll"
  log_has "written: $win\\\\Quelmar.exe"  # an empty sub-folder keeps its "\\"
  log_has "written: C:\\windows\\system32\\QuelmarHook.dll"
  # From the private folder, by its full path: under the system's
  # temporary folder, the setup running elevated.
  local private='C:\\windows\\Temp\\taviro-[0-9a-v]{32}'
  log_matches "written: $private\\\\vcredist_x86\.exe"
  log_matches "runtime installer: \"$private\\\\vcredist_x86\.exe\" /q"
  log_has 'runtime installer exit code 0'
  log_has "link $group\\Taviro.lnk: result 0x00000000"
  log_has "link $group\\御载Taviro.lnk: result 0x00000000"
  log_has 'registry key HKLM\Software\Classes\Ondix: result 0'
  log_has 'registry key HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Taviro: result 0'
  log_matches 'opened.*Microsoft\.VC90\.CRT\.manifest' 0
  log_last 'exit code 0'
}
