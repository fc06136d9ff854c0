#!/usr/bin/env bash
# Draws the program's own bitmaps and icon with ImageMagick (installed by
# scripts/setup.sh), so that no binary image is kept in the repository.
#   make-images.sh <output folder>
set -euo pipefail
out=$1
mkdir -p "$out"
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc

# Start dialog banner: red and gold, like the covers of printed clan books;
# the dialog paints the book title over it.
convert -size 480x96 gradient:'#7a1f1f-#c0392b' \
  \( -size 480x96 xc:none -fill '#e8c16a' -draw 'rectangle 0,0 479,3' -draw 'rectangle 0,92 479,95' \
     -stroke '#e8c16a' -strokewidth 1 -fill none -draw 'rectangle 8,10 471,85' \) \
  -composite -type TrueColor BMP3:"$out/banner.bmp"

# Application icon: the character 谱 in gold on red, at 16, 32 and 48 pixels.
icons=()
for s in 16 32 48; do
  convert -size ${s}x${s} xc:'#a52a2a' -fill '#f3d27a' -font "$font" -gravity center \
    -pointsize $((s * 3 / 4)) -annotate +0+0 '谱' -type TrueColor "$out/icon$s.png"
  icons+=("$out/icon$s.png")
done
convert "${icons[@]}" "$out/app.ico"
rm -f "${icons[@]}"
