#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the run command need.
# Does nothing when they are all present, so every entry point can call it.
# Usage: scripts/install-deps.sh [run|bench]
#   (none)  everything scripts/test needs
#   run     only what building and running the setup program needs (scripts/run)
#   bench   everything, and what bench/run needs
set -euo pipefail

mode=${1:-test}
case $mode in test | run | bench) ;; *) echo "usage: $0 [run|bench]" >&2; exit 2 ;; esac

# Building the setup program and running it under Wine, headless or not.
packages=(
  # the host tool that packs the payload
  cmake ninja-build g++ make pkg-config libtomlplusplus-dev
  # SHA-256 of the payload in taviro-pack
  libssl-dev
  # LZMA: the SDK's sources (decoder for the setup program, encoder for taviro-pack)
  lzma-dev
  # cross build of the 32-bit setup program
  g++-mingw-w64-i686-posix mingw-w64-tools
  # the Win32 API it runs on, and a display for its windows
  wine wine32:i386 xvfb xauth procps
  fonts-wine fonts-wqy-microhei locales
  # the headless run checks the links it wrote and takes pictures of the pages
  liblnk-utils imagemagick
)
if [ "$mode" != run ]; then
  packages+=(
    # the tests, native and on Wine, and fuzzing
    googletest libgtest-dev clang-14 libclang-rt-14-dev
    # signing the setup program, and the throwaway certificate of its test
    osslsigncode openssl
    # the reproducibility check builds a commit taken out of the repository
    git
  )
fi
if [ "$mode" = bench ]; then
  # the peer installer the benchmarks measure beside the setup program
  packages+=(nsis)
fi

# The Chinese locale Wine takes its texts and its ANSI code page (936) from.
locale_ready() { locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; }

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

if [ ${#missing[@]} -eq 0 ]; then
  locale_ready || "${sudo[@]}" localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
  exit 0
fi

echo "install-deps: installing ${missing[*]}" >&2
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
locale_ready || "${sudo[@]}" localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
