check() { check_nothing_installed; absent "$drive_c/Kept"; }
