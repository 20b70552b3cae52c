# The default installation, files of the user's, then Programs and Features.
dir="$drive_c/Program Files/ONDIX_soft"
before() {
  restart_prefix
  snapshot before
  drive default || fail "the installation (default.steps) did not come true"
  printf 'mine' >"$dir/mine.txt"
  mkdir -p "$dir/Saves" && printf 'saved' >"$dir/Saves/game.sav"
  printf 'changed by the user' >"$dir/bin/QmStore.dll"
}
check() {
  holds "$dir/mine.txt" mine
  holds "$dir/bin/QmStore.dll" 'changed by the user'
  restart_prefix
  snapshot after
  # Only the user's files and the changed one stay, with their folders.
  compare_snapshots before after '/ONDIX_soft(/(mine\.txt|Saves|Saves/game\.sav|bin|bin/QmStore\.dll))?$'
}
