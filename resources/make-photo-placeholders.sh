#!/usr/bin/env bash
# Draws the pictures that stand in a slot of the photo dialog when it shows no
# photo: an empty slot, a slot whose position is kept, a slot taken by the
# other slot's two-inch photo, and a slot whose stored photo cannot be shown.
# One-inch photo proportions (5:7) and flat colours, which GIF's palette holds
# without dithering.
#   make-photo-placeholders.sh <output folder>
set -euo pipefail
out=$1
mkdir -p "$out"
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc

# file, background, figure, frame, caption, caption colour, [extra drawing]
placeholder() {
  convert -size 160x224 xc:"$2" \
    -fill "$3" -stroke none -draw 'circle 80,78 80,46' -draw 'ellipse 80,176 58,46 180,360' \
    ${7:+-fill none -stroke "$2" -strokewidth 6 -draw "$7"} \
    -fill none -stroke "$4" -strokewidth 2 -draw 'rectangle 5,5 154,218' \
    -stroke none -fill "$6" -font "$font" -pointsize 17 -gravity south -annotate +0+14 "$5" \
    +dither -colors 16 "$out/$1"
}

placeholder photo-empty.gif '#e4e4e4' '#c4c4c4' '#c4c4c4' '无相片' '#707070'
placeholder photo-kept.gif '#fbf1d0' '#e8d49a' '#c9a646' '保留相片位置' '#8a6a12'
placeholder photo-two-inch.gif '#dce7f3' '#b7cbe2' '#7f9fc6' '二寸相片占用' '#3c5f8a'
# The stored photo is still there, but torn: a crack splits the figure.
placeholder photo-unreadable.gif '#f6e3e1' '#dcaaa4' '#b8746c' '相片无法显示' '#8c3a32' \
  'polyline 96,40 76,78 94,104 68,140 86,164 64,198'
