# The first installation in C:\Typed Apps (upgrade-first.steps), then a
# line put into its record by someone else: still a sound record, but not
# the one the setup wrote (its digest in the uninstall entry differs); then
# a silent upgrade into another folder.
old="$drive_c/Typed Apps"
before() {
  drive ../stages/upgrade-first || fail "the first installation (upgrade-first.steps) did not come true"
  local record="$old/InstallRecord.txt" entries
  entries=$(($(wc -l <"$record") - 2))
  sed -i '$d' "$record"
  printf 'folder\tC:\\Typed Apps\\planted\nend\t%d\n' $((entries + 1)) >>"$record"
}
check() {
  for lib in QmCore QmRender QmNet QmStore; do same_file "$old/bin/$lib.dll" "$demo/$lib.dll"; done
  same_file "$old/Quelmar.exe" "$demo/Quelmar.exe"
  same_file "$old/UnInstall.exe" "$demo_uninstaller"
  same_file "$drive_c/Other Place/Quelmar.exe" "$demo/Quelmar.exe"
  log_has "earlier installation in C:\\Typed Apps\\: its record is not the one an installation wrote: nothing of it is removed"
  log_matches 'removed, of the earlier installation: .*' 0
  log_last 'exit code 0'
}
