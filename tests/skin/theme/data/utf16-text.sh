#!/usr/bin/env bash
# Writes a theme text as the theme module holds it: UTF-16LE after the mark
# FF FE, CR LF after every line.
#   utf16-text.sh input.txt output
set -euo pipefail
{ printf '\xff\xfe'; sed 's/$/\r/' "$1" | iconv -f UTF-8 -t UTF-16LE; } > "$2"
