# The first installation in C:\Typed Apps (upgrade-first.steps), its record
# gone since; then a silent upgrade into another folder.
old="$drive_c/Typed Apps"
before() {
  drive ../stages/upgrade-first || fail "the first installation (upgrade-first.steps) did not come true"
  rm -f "$old/InstallRecord.txt"
}
check() {
  # Without its record nothing tells what the first installation wrote:
  # all of it stays.
  for lib in QmCore QmRender QmNet QmStore; do same_file "$old/bin/$lib.dll" "$demo/$lib.dll"; done
  same_file "$old/Quelmar.exe" "$demo/Quelmar.exe"
  same_file "$old/UnInstall.exe" "$demo_uninstaller"
  same_file "$old/Tmp/note.txt" "$source_dir/demo/files/note.txt"
  same_file "$drive_c/Other Place/Quelmar.exe" "$demo/Quelmar.exe"
  log_has 'earlier installation in C:\Typed Apps\: it has no record: nothing of it is removed'
  log_matches 'removed, of the earlier installation: .*' 0
  log_last 'exit code 0'
}
