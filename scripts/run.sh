#!/usr/bin/env bash
# The run command: sets the machine up (as root), builds the program and
# starts it under Wine, on the current X display or else on a virtual one.
#
# The program keeps its data files (*.ZP) in its own folder, beside its exe.
# So it runs from a folder of its own outside the build, $HOME/zupu (ZP_HOME
# overrides it): cleaning or deleting build/ must never take a user's data.
# Only the freshly built program is copied there; nothing else in that folder
# is deleted or replaced.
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

home=${ZP_HOME:-$HOME/zupu}
mkdir -p "$home"
home=$(cd "$home" && pwd -P)
case $home/ in
  "$(cd "$root/build" && pwd -P)"/*)
    echo "run: $home lies inside the build folder; the data files must live outside it" >&2
    exit 1 ;;
esac
# Written beside the old program and renamed over it, so that a copy cut
# short leaves the old program, and a running one keeps its own.
cp "$exe" "$home/.zupu.exe.new"
mv -f "$home/.zupu.exe.new" "$home/zupu.exe"
echo "Running $home/zupu.exe; its data files (*.ZP) are kept in $home."

trap zp_wine_stop EXIT
[ -n "${DISPLAY:-}" ] || echo "No DISPLAY: the program runs on a virtual X display (Xvfb)."
zp_wine_start
cd "$home"
"$ZP_WINE" "$home/zupu.exe"
