# A current folder nobody may write to, and a program of the runtime
# installer's name on the search path (C:\windows): the runtime installer
# is written to the private folder and started from there by its full
# path; the planted program never runs.
unprivileged=1
before() {
  cp "$build/tests/win32/fake_runtime.exe" "$drive_c/windows/vcredist_x86.exe"
  chmod 555 "$work/cwd"
  # For the planted program alone: the demo's runtime installer reads neither.
  export TAVIRO_FAKE_RUNTIME_MARKER='C:\planted-ran.marker' TAVIRO_FAKE_RUNTIME_MS=0
}
check() {
  chmod 755 "$work/cwd"
  absent "$drive_c/planted-ran.marker"
  check_default_install
}
