#!/usr/bin/env bash
# The test command: sets the machine up (as root), builds everything and runs
# every test program under Wine in a virtual X display.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
"$here/setup.sh"
"$here/build.sh" "$root/build"
. "$here/wine-env.sh"
trap zp_wine_stop EXIT
zp_wine_start
cd "$root/build"
ctest --output-on-failure --timeout 1200 "$@"
