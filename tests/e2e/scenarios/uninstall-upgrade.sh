# An earlier installation that wrote a file the new one no longer has, the
# new one over it (which removes that file), then the uninstaller twice.
dir="$drive_c/Program Files/ONDIX_soft"
before() {
  restart_prefix
  snapshot before
  drive default || fail "the first installation (default.steps) did not come true"
  # The earlier version's own file, in its record.
  printf 'old' >"$dir/bin/QmOld.dll"
  local record="$dir/InstallRecord.txt" entries
  entries=$(($(wc -l <"$record") - 2))
  sed -i '$d' "$record"
  printf 'file\tC:\\Program Files\\ONDIX_soft\\bin\\QmOld.dll\t3\t%s\nend\t%d\n' \
    "$(sha256sum "$dir/bin/QmOld.dll" | cut -c1-64)" $((entries + 1)) >>"$record"
  store_record_digest  # as the earlier version's setup wrote it
  drive second-install || fail "the upgrade (second-install.steps) did not come true"
  # Unchanged and no longer carried: the upgrade removed it.
  [ ! -e "$dir/bin/QmOld.dll" ] && pass "the upgrade removed the earlier file" || fail "the earlier file is left"
  grep -q 'QmOld.dll' "$record" && fail "the upgrade's record still lists the earlier file" || pass "the upgrade's record lists what is there"
  mkdir -p "$drive_c/keep" && cp "$demo_uninstaller" "$drive_c/keep/UnInstall.exe"
}
check() {
  same_file "$dir/UnInstall.exe" "$demo_uninstaller"  # the second run left its copy alone
  rm -rf "$drive_c/keep" "$dir"
  restart_prefix
  snapshot after
  compare_snapshots before after '^$'
}
