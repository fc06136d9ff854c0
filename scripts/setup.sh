#!/usr/bin/env bash
# Makes a Debian 12 machine ready to build and test the program: the packages,
# the zh_CN.UTF-8 locale that Wine needs for code page 936, Debian's source
# repositories, and the cross-built third-party libraries, cached by the exact
# contents of the scripts that build them. Run as root; a second run does
# nothing that is already done.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

packages=(
  cmake make dpkg-dev xz-utils bzip2 ca-certificates locales
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev
  # The embedded theme module is a 32-bit resource-only DLL, linked by the i686 linker;
  # its images are drawn and checked at build time by Python scripts with ImageMagick.
  binutils-mingw-w64-i686 python3
  nasm tcl googletest
  # fonts-wine: Wine's own fonts; without Marlett the caption buttons show the
  # letters "0 1 r" instead of their symbols.
  wine64 fonts-wine xvfb fonts-wqy-microhei
  xdotool imagemagick x11-apps
)

need_root() {
  if [ "$(id -u)" != 0 ]; then
    echo "setup: $1 needs root; run this command as root" >&2
    exit 1
  fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  need_root "installing ${missing[*]}"
  echo "== installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Wine takes the ANSI code page from the Unix locale: without zh_CN.UTF-8
# generated it silently falls back to 1252.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf8$'; then
  need_root "generating the zh_CN.UTF-8 locale"
  sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi

prefix=$(zp_deps_prefix)
cache=$(dirname "$prefix")
if [ ! -f "$prefix/.complete" ]; then
  need_root "building the dependencies into $cache"
  # apt-get source needs the deb-src lines, which Debian's images leave out.
  if ! apt-get source --download-only --print-uris sqlite3/bookworm >/dev/null 2>&1; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed -i 's/^Types: deb$/Types: deb deb-src/' /etc/apt/sources.list.d/debian.sources
    fi
    if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
      grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > /etc/apt/sources.list.d/zp-deb-src.list
    fi
    apt-get update -qq
  fi
  start=$(date +%s)
  "$here/build-deps.sh" "$prefix"
  touch "$prefix/.complete"
  echo "== dependencies built in $(( $(date +%s) - start )) s"
fi
