#!/usr/bin/env bash
# Reads what RegisterInstallation wrote for the default choices with tools
# nobody here wrote: lnkinfo for the links, Wine's regedit export for the
# registry.
# Usage: integration_crosscheck.sh WINE_RUN PREFIX REGISTER_DEFAULT_EXE WORKDIR
set -uo pipefail
wine_run=$1 prefix=$2 helper=$3 work=$4
mkdir -p "$work"
passes=0 failures=0
check() {  # check DESCRIPTION FILE FIXED-TEXT
  if grep -qF -- "$3" "$2"; then
    echo "ok: $1"
    passes=$((passes + 1))
  else
    echo "FAILED: $1: no line with: $3"
    sed 's/^/    /' "$2"
    failures=$((failures + 1))
  fi
}

"$wine_run" "$prefix" "$helper" || { echo "FAILED: $helper exited $?"; exit 1; }

user=$(ls "$prefix/drive_c/users" | grep -vx Public | head -n 1)
home="$prefix/drive_c/users/$user"
programs="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
declare -A links=(
  ["desktop link"]="$home/Desktop/Taviro.lnk|C:\\Program Files\\ONDIX_soft\\Quelmar.exe"
  ["group program link"]="$programs/Tavirov2.0/Taviro.lnk|C:\\Program Files\\ONDIX_soft\\Quelmar.exe"
  ["group uninstaller link"]="$programs/Tavirov2.0/御载Taviro.lnk|C:\\Program Files\\ONDIX_soft\\UnInstall.exe"
)
for name in "${!links[@]}"; do
  file=${links[$name]%%|*} target=${links[$name]#*|}
  lnkinfo "$file" >"$work/lnkinfo.txt" 2>&1 || echo "lnkinfo failed on $file" >>"$work/lnkinfo.txt"
  check "$name points at $target" "$work/lnkinfo.txt" "Local path			: $target"
  extra=$(grep -E 'Command line arguments|Working directory|Description|Icon location' "$work/lnkinfo.txt")
  if [ -z "$extra" ]; then
    echo "ok: $name holds its target alone"
    passes=$((passes + 1))
  else
    echo "FAILED: $name holds more than its target: $extra"
    failures=$((failures + 1))
  fi
done

export_key() {  # export_key KEY OUT: regedit writes UTF-16LE; read it as UTF-8
  "$wine_run" "$prefix" regedit /E "Z:${work//\//\\}\\export.reg" "$1" >/dev/null 2>&1
  iconv -f UTF-16LE -t UTF-8 "$work/export.reg" | tr -d '\r' >"$2"
}
export_key 'HKEY_LOCAL_MACHINE\Software\Classes\Ondix' "$work/scheme.reg"
check "scheme name" "$work/scheme.reg" '@="Ondix"'
check "URL Protocol" "$work/scheme.reg" '"URL Protocol"="\"C:\\Program Files\\ONDIX_soft\\Quelmar.exe\" \"%l\""'
check "default icon, unexpanded" "$work/scheme.reg" '@="%SystemRoot%\\system32\\url.dll,0"'
check "open command key" "$work/scheme.reg" '[HKEY_LOCAL_MACHINE\Software\Classes\Ondix\Shell\open\command]'
check "open command" "$work/scheme.reg" '@="\"C:\\Program Files\\ONDIX_soft\\Quelmar.exe\" \"%l\""'
export_key 'HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Taviro' "$work/uninstall.reg"
check "DisplayName" "$work/uninstall.reg" '"DisplayName"="Taviro"'
check "UninstallString, quoted" "$work/uninstall.reg" '"UninstallString"="\"C:\\Program Files\\ONDIX_soft\\\\UnInstall.exe\""'

echo "crosscheck: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
