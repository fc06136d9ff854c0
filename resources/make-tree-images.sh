#!/usr/bin/env bash
# Draws the family tree's item image and the icons of its tool buttons with
# ImageMagick, so that no binary image is kept in the repository.
#   make-tree-images.sh <output folder>
# Icons are drawn on a 64-pixel canvas and scaled down to 16 and 32 pixels,
# which smooths their edges; each .ico holds both sizes.
set -euo pipefail
out=$1
mkdir -p "$out"
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# icon <name> <draw arguments...>: the arguments draw on a transparent 64x64 canvas.
icon() {
  local name=$1
  shift
  convert -size 64x64 xc:none "$@" "$tmp/$name-64.png"
  convert "$tmp/$name-64.png" -filter Lanczos -resize 32x32 "$tmp/$name-32.png"
  convert "$tmp/$name-64.png" -filter Lanczos -resize 16x16 "$tmp/$name-16.png"
  convert "$tmp/$name-16.png" "$tmp/$name-32.png" "$out/tree-$name.ico"
}

green='#2e8b3a'
dark='#24405e'

# Expand all: two boxes with plus signs on a branch line.
icon expand-all -stroke "$dark" -strokewidth 4 -fill none \
  -draw 'line 16,20 16,50' -draw 'line 16,46 34,46' \
  -fill white -draw 'rectangle 4,4 28,28' -draw 'rectangle 34,34 58,58' \
  -stroke "$green" -strokewidth 5 -draw 'line 9,16 23,16' -draw 'line 16,9 16,23' \
  -draw 'line 39,46 53,46' -draw 'line 46,39 46,53'

# Find: a magnifying glass.
icon find -stroke "$dark" -strokewidth 7 -fill '#cfe8ff' -draw 'circle 26,26 26,6' \
  -strokewidth 10 -draw 'line 40,40 58,58'

# Edit: a pencil across the canvas.
icon edit -stroke "$dark" -strokewidth 2 \
  -fill '#f2c230' -draw 'polygon 14,42 44,12 54,22 24,52' \
  -fill '#e8a0a0' -draw 'polygon 44,12 50,6 60,16 54,22' \
  -fill '#f5deb3' -draw 'polygon 14,42 24,52 6,60' \
  -fill "$dark" -draw 'polygon 9,55 6,60 11,58'

# Delete: a red cross.
icon delete -stroke '#c0392b' -strokewidth 12 -draw 'line 12,12 52,52' -draw 'line 52,12 12,52'

# Generation: the character 世 on a blue tile.
icon generation -fill '#2f6fb0' -stroke "$dark" -strokewidth 2 -draw 'roundrectangle 3,3 60,60 10,10' \
  -stroke none -fill white -font "$font" -pointsize 46 -gravity center -annotate +0+0 '世'

# Arrows: up, down, one level up (left), one level down (right).
icon move-up -fill "$green" -stroke "$dark" -strokewidth 2 \
  -draw 'polygon 32,4 58,32 42,32 42,60 22,60 22,32 6,32'
icon move-down -fill "$green" -stroke "$dark" -strokewidth 2 \
  -draw 'polygon 32,60 58,32 42,32 42,4 22,4 22,32 6,32'
icon level-up -fill '#d98c1f' -stroke "$dark" -strokewidth 2 \
  -draw 'polygon 4,32 32,6 32,22 60,22 60,42 32,42 32,58'
icon level-down -fill '#d98c1f' -stroke "$dark" -strokewidth 2 \
  -draw 'polygon 60,32 32,6 32,22 4,22 4,42 32,42 32,58'

# To the top level: an arrow up to a bar.
icon detach -fill "$dark" -stroke none -draw 'rectangle 6,3 58,11' \
  -fill '#8e44ad' -stroke "$dark" -strokewidth 2 -draw 'polygon 32,16 56,40 42,40 42,61 22,61 22,40 8,40'

# Save the moves: a floppy disk.
icon save -fill '#2f6fb0' -stroke "$dark" -strokewidth 2 -draw 'polygon 4,4 52,4 60,12 60,60 4,60' \
  -fill white -stroke none -draw 'rectangle 12,8 48,28' \
  -fill '#c8d6e5' -draw 'rectangle 14,38 50,60' -fill "$dark" -draw 'rectangle 38,10 44,24'

# The tree's item image: a small figure on black, which the image list masks
# out; nothing of the figure itself is pure black.
convert -size 80x80 xc:black \
  -fill '#b03a2e' -stroke '#5a1a12' -strokewidth 3 -draw 'circle 40,22 40,8' \
  -draw 'path "M 14,76 C 14,40 66,40 66,76 Z"' \
  -fill '#f3d27a' -stroke none -draw 'rectangle 36,44 44,70' \
  -filter Box -resize 20x20 -fill black -fuzz 8% -opaque black \
  -type TrueColor BMP3:"$out/tree-item.bmp"
