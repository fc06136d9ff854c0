#!/usr/bin/env bash
# The run command: sets the machine up (as root), builds the program and
# starts it under Wine, on the current X display or else on a virtual one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
"$here/setup.sh"
"$here/build.sh" "$root/build"
. "$here/wine-env.sh"
exe=$root/build/app/zupu.exe
if [ ! -f "$exe" ]; then
  echo "The libraries are built; the program entry is not built yet, so there is nothing to start."
  exit 0
fi
trap zp_wine_stop EXIT
[ -n "${DISPLAY:-}" ] || echo "No DISPLAY: the program runs on a virtual X display (Xvfb)."
zp_wine_start
"$ZP_WINE" "$exe"
