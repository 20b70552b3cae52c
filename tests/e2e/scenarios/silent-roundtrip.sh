# Silent installation and silent removal leave the prefix as it was, the
# folders the installation made included, and what a standard user could
# set up beforehand steers neither: a link at the log's name, a folder
# every user may change, another program's handler of the product's URL
# scheme.
before() {
  printf '[kept]\r\n' >"$drive_c/windows/victim.ini"
  ln -s "$drive_c/windows/victim.ini" "$work/link.log"
  mkdir -p "$drive_c/Open Dir"
  chmod 777 "$drive_c/Open Dir"
  "$wine_run" "$prefix" reg add 'HKLM\Software\Classes\Ondix\shell\open\command' /ve /t REG_SZ \
    /d '"C:\Other\other.exe" "%1"' /f >/dev/null 2>&1
  restart_prefix
  snapshot before
}
check() {
  holds "$drive_c/windows/victim.ini" $'[kept]\r'
  if [ -L "$work/link.log" ]; then pass "the link at the log's name stays a link"; else fail "the link was replaced"; fi
  sed -e 's/^[0-9-]* [0-9:.]* //' -e 's/\r$//' "$work/open.log" 2>/dev/null | grep -qxF 'folder refused: C:\Open Dir\Taviro\: standard users may change it' &&
    pass "log: the open folder refused" || fail "log: no refusal of the open folder"
  log_has 'URL scheme Ondix: belongs to another program, left alone'
  log_last 'exit code 2'
  restart_prefix  # the uninstaller's copy of itself goes at the next start
  snapshot after
  compare_snapshots before after '^$'
}
