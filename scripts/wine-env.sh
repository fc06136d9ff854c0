# Wine environment of the project (sourced by the scripts and by wine-run).
# The prefix lives in the checkout so that tests never touch a user's own.

ZP_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${ZP_WINEPREFIX:-$ZP_ROOT/.wine-prefix}
export WINEARCH=win64
export WINEDEBUG=${ZP_WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# Code page 936, as on the users' systems.
unset LC_ALL LC_CTYPE
export LANG=zh_CN.UTF-8
export WINELOADER=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver
ZP_WINE=/usr/lib/wine/wine64

zp_xvfb_pid=
zp_started_server=
zp_prefix_stamp=

# Registry settings the tests and the program need under Wine: CJK font
# replacements for the Chinese font names used by dialogs, visible non-client
# areas under Xvfb, no window-manager handshake (without a window manager on
# the virtual display Wine waits two seconds at every dialog close), and no
# crash dialog waiting for a click.
zp_wine_registry() {
  cat <<'REG'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"宋体"="WenQuanYi Micro Hei"
"SimSun"="WenQuanYi Micro Hei"
"新宋体"="WenQuanYi Micro Hei"
"NSimSun"="WenQuanYi Micro Hei"
"微软雅黑"="WenQuanYi Micro Hei"
"Microsoft YaHei"="WenQuanYi Micro Hei"

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Decorated"="N"
"Managed"="N"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
REG
}

# Applies the settings when the prefix lacks them. Runs with the server
# already up; the stamp is written only after the server has shut down and
# saved the registry (zp_wine_stop), so an interrupted run configures again.
zp_wine_prefix() {
  local want
  want=$(zp_wine_registry | sha256sum | cut -c1-16)
  if [ -f "$WINEPREFIX/.zp-configured" ] && [ "$(cat "$WINEPREFIX/.zp-configured")" = "$want" ]; then
    return 0
  fi
  echo "== preparing the Wine prefix $WINEPREFIX"
  "$ZP_WINE" wineboot -i >/dev/null 2>&1 || true
  local reg=$WINEPREFIX/zp-settings.reg
  # regedit reads UTF-16LE with a byte-order mark, so the Chinese names survive.
  { printf '\xff\xfe'; zp_wine_registry | sed 's/$/\r/' | iconv -f UTF-8 -t UTF-16LE; } > "$reg"
  "$ZP_WINE" regedit /S "$(winepath_of "$reg")" >/dev/null 2>&1
  zp_prefix_stamp=$want
}

# Wine's own fonts (fonts-wine; Marlett draws the caption buttons, without it
# they show the letters "0 1 r"). Debian's Wine names their folder by a path
# with ".." in it, which it then fails to open, so they are copied into the
# prefix's Fonts folder, where Wine looks as well; files already there stay.
zp_wine_fonts() {
  local src=/usr/share/wine/fonts dst=$WINEPREFIX/drive_c/windows/Fonts f
  [ -d "$src" ] && [ -d "$WINEPREFIX/drive_c/windows" ] || return 0
  mkdir -p "$dst"
  for f in "$src"/*; do
    [ -e "$dst/${f##*/}" ] || cp "$f" "$dst/"
  done
}

winepath_of() { echo "Z:${1//\//\\}"; }

zp_wine_start() {
  if [ -z "${DISPLAY:-}" ]; then
    local n=91
    while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
    Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    zp_xvfb_pid=$!
    export DISPLAY=:$n
    local i
    for i in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
  fi
  mkdir -p "$WINEPREFIX"
  # A persistent server spares every test program the server's start-up; one
  # that already runs for this prefix is used as it is.
  "$WINESERVER" -p >/dev/null 2>&1 || true
  zp_started_server=1
  zp_wine_prefix
  zp_wine_fonts
  "$ZP_WINE" cmd /c exit >/dev/null 2>&1 || true
}

zp_wine_stop() {
  if [ -n "$zp_started_server" ]; then
    "$WINESERVER" -k >/dev/null 2>&1 || true
    "$WINESERVER" -w >/dev/null 2>&1 || true
    zp_started_server=
    if [ -n "$zp_prefix_stamp" ]; then
      echo "$zp_prefix_stamp" > "$WINEPREFIX/.zp-configured"
      zp_prefix_stamp=
    fi
  fi
  if [ -n "$zp_xvfb_pid" ]; then
    kill "$zp_xvfb_pid" 2>/dev/null || true
    wait "$zp_xvfb_pid" 2>/dev/null || true
    zp_xvfb_pid=
  fi
}
