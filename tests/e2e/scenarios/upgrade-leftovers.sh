# The default installation, as an earlier version would have left it: its
# record lists four files this version no longer carries, one of them
# changed since, one in a folder of its own and one outside the
# installation folder; and an empty folder elsewhere.
dir="$drive_c/Program Files/ONDIX_soft"
win='C:\Program Files\ONDIX_soft'
before() {
  drive default || fail "the first installation (default.steps) did not come true"
  mkdir -p "$dir/plugins"
  printf 'old' >"$dir/bin/QmOld.dll"
  printf 'old plug-in' >"$dir/plugins/QmPlug.dll"
  printf 'as installed' >"$work/gone-as-installed"
  printf 'changed since' >"$dir/bin/QmGone.dll"
  printf 'old hook' >"$system32/QmOldHook.dll"
  mkdir -p "$drive_c/Empty Elsewhere"
  add_to_record "$(printf 'folder\t%s\nfolder\t%s\n' "$win\\plugins" 'C:\Empty Elsewhere')
$(record_file_line "$win\\bin\\QmOld.dll" "$dir/bin/QmOld.dll")
$(record_file_line "$win\\plugins\\QmPlug.dll" "$dir/plugins/QmPlug.dll")
$(record_file_line "$win\\bin\\QmGone.dll" "$work/gone-as-installed")
$(record_file_line 'C:\windows\system32\QmOldHook.dll' "$system32/QmOldHook.dll")"
}
check() {
  check_default_install
  absent "$dir/bin/QmOld.dll"
  absent "$dir/plugins"
  holds "$dir/bin/QmGone.dll" 'changed since'
  holds "$system32/QmOldHook.dll" 'old hook'  # not in the installation folder: left as it is
  [ -d "$drive_c/Empty Elsewhere" ] && pass "an empty folder elsewhere stays" || fail "an empty folder elsewhere was removed"
  log_has "removed, of the earlier installation: $win\\bin\\QmOld.dll"
  log_has "removed, of the earlier installation: $win\\plugins\\QmPlug.dll"
  log_has "kept, changed since the earlier installation: $win\\bin\\QmGone.dll"
  # The record lists what is there: the changed file, not what is gone.
  local record="$dir/InstallRecord.txt"
  if grep -qF 'QmOld.dll' "$record" || grep -qF 'plugins' "$record"; then fail "the record still lists what was removed"; else pass "the record lists nothing that was removed"; fi
  if grep -qF "$(record_file_line "$win\\bin\\QmGone.dll" "$work/gone-as-installed")
$(record_file_line 'C:\windows\system32\QmOldHook.dll' "$system32/QmOldHook.dll")" "$record"; then pass "the record keeps the changed file"; else fail "the record lost the changed file"; fi
  record_lists "$win\\Quelmar.exe" "$demo/Quelmar.exe"
  log_last 'exit code 0'
}
