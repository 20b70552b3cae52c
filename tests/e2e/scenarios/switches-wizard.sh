check() {
  check_nothing_installed
  absent "$drive_c/Preset Folder"
  log_has 'folder: C:\Preset Folder\'
  log_last 'exit code 1602'
}
