# The default installation, then its record given lines that name what is
# not the product's (files elsewhere, a read-only one among them, one in the
# Windows folder, a library elsewhere as registered, a key and a value of
# the system's), its digest in the uninstall entry made to match: the
# uninstaller removes the product and touches nothing else.
victim="$drive_c/victim"
before() {
  mkdir -p "$victim"
  printf 'keep me' >"$victim/a.txt"
  chmod 444 "$victim/a.txt"
  printf 'keep me too' >"$drive_c/windows/victim-sys.txt"
  cp "$build/tests/win32/marker_dll.dll" "$victim/evil.dll"
  "$wine_run" "$prefix" reg add 'HKLM\Software\Microsoft\VictimKey' /v Kept /t REG_SZ /d yes /f >/dev/null 2>&1
  "$wine_run" "$prefix" reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\Run' /v Victim /t REG_SZ /d 'C:\victim\a.txt' /f >/dev/null 2>&1
  restart_prefix
  snapshot before
  drive default || fail "the installation (default.steps) did not come true"
  add_record_lines \
    "folder	C:\\victim" \
    "$(file_line 'C:\victim\a.txt' "$victim/a.txt")" \
    "$(file_line 'C:\windows\victim-sys.txt' "$drive_c/windows/victim-sys.txt")" \
    "$(file_line 'C:\victim\evil.dll' "$victim/evil.dll")" \
    "registered	C:\\victim\\evil.dll" \
    "link	C:\\victim\\a.txt" \
    "key	HKLM\\Software\\Microsoft\\VictimKey" \
    "value	HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run	Victim"
  store_record_digest
}
check() {
  absent "$victim/evil.dll.loaded"
  restart_prefix
  snapshot after
  # All as it was: the product gone, everything the lines named still there.
  compare_snapshots before after '^$'
}
