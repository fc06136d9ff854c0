#!/usr/bin/env bash
# Configures and builds the program and its tests for x86_64 Windows.
#   build.sh [build-dir] [extra cmake args...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
root=$(cd "$here/.." && pwd)
build=${1:-$root/build}
shift || true
prefix=$(zp_deps_prefix)
[ -f "$prefix/.complete" ] || { echo "build: dependencies missing; run scripts/setup.sh as root" >&2; exit 1; }
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=${ZP_BUILD_TYPE:-RelWithDebInfo} -DZP_DEPS_PREFIX="$prefix" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
