#!/usr/bin/env bash
# The benchmarks: builds the project (after the set-up, as root) and runs every
# benchmark program under Wine; each prints its own figures.
#   bench.sh [regexp|text|store|image|app|theme|themedraw|skin|tree ...]   (default: all)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
. "$here/common.sh"
"$here/setup.sh"
"$here/build.sh" "$root/build"
. "$here/wine-env.sh"
trap zp_wine_stop EXIT
zp_wine_start
tools=$(winepath_of "$(zp_deps_prefix)/bin")
b=$root/build/tests
for which in "${@:-regexp text store image app theme themedraw skin tree}"; do
  for one in $which; do
    echo "== $one"
    case $one in
      regexp) "$ZP_WINE" "$b/foundation/foundation_bench.exe" ;;
      text)   "$ZP_WINE" "$b/genealogy/text/text_bench.exe" ;;
      store)  "$ZP_WINE" "$b/store/store_bench.exe" ;;
      image)  "$ZP_WINE" "$b/image/image_bench.exe" "$tools" ;;
      skin)   "$ZP_WINE" "$b/skin/window/skin_bench.exe"
              "$ZP_WINE" "$b/skin/window/skin_frame_bench.exe"
              "$ZP_WINE" "$b/app/skin_dialog_bench.exe" ;;
      app)    "$ZP_WINE" "$b/app/app_bench.exe" ;;
      theme)  "$ZP_WINE" "$b/skin/theme/theme_bench.exe" ;;
      themedraw) "$ZP_WINE" "$b/skin/theme/theme_draw_bench.exe" ;;
      tree)   "$ZP_WINE" "$b/app/tree_bench.exe" ;;
      *) echo "unknown benchmark: $one" >&2; exit 2 ;;
    esac
  done
done
