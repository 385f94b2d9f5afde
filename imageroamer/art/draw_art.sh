#!/usr/bin/env bash
# Draws the picture browser's window art with ImageMagick into OUT/data: the background
# "bkg.jpg" (588 x 442; what lies in the 32-pixel bands at the split x 432, y 296 stays the same
# along the band, since the bands repeat to fill larger windows), the scroll bar's "track.tga"
# and "slider.tga", and the pages of the three button strips, made into image books by nibmake.
# The pages and the background's outline mask (WORK/mask.png, for regionmake) go to WORK.
# Usage: draw_art.sh DATA WORK NIBMAKE
set -euo pipefail
data=$1
out=$2
nibmake=$3
pages="$out/pages"
mkdir -p "$data" "$pages"

frame='#2B3440'
title='#3A4757'
panel='#222A33'
line='#55667A'

convert -size 588x442 "xc:$frame" \
  -fill "$title" -draw 'rectangle 0,0 587,37' \
  -fill '#1B222B' -draw 'rectangle 0,38 587,39' \
  -fill '#0A0A0A' -draw 'rectangle 34,54 573,73' \
  -fill '#131313' -draw 'rectangle 35,55 572,72' \
  -fill "$panel" -draw 'rectangle 16,70 77,210' \
  -fill "$panel" -draw 'rectangle 548,76 569,425' \
  -fill '#000000' -draw 'rectangle 82,78 553,422' \
  -fill "$title" -draw 'rectangle 10,10 24,26' \
  -fill '#F5C542' -draw 'circle 17,18 17,13' \
  -fill none -stroke "$line" -strokewidth 2 -draw 'roundrectangle 1,1 586,440 14,14' \
  -quality 92 "$data/bkg.jpg.tmp.jpg"
mv "$data/bkg.jpg.tmp.jpg" "$data/bkg.jpg"
convert -size 588x442 xc:black -fill white -draw 'roundrectangle 0,0 587,441 14,14' -threshold 50% \
  -depth 8 "PNG24:$out/mask.png"

# The track: caps of 13 rows around a 10-row middle that repeats.
convert -size 13x36 "xc:$panel" -fill '#11161C' -draw 'roundrectangle 2,2 10,33 4,4' \
  -type TrueColor "TGA:$data/track.tga"
# The thumb in its three states (normal, hover, pressed), 28 rows each: caps of 11, middle of 6.
for state in normal:#7F93AA hover:#A8BCD2 pressed:#E0A040; do
  convert -size 7x28 xc:none -fill "${state#*:}" -draw 'roundrectangle 0,1 6,26 3,3' "PNG32:$pages/thumb-${state%%:*}.png"
done
# Stored top row first: the picture library turns a bottom-up 32-bit Targa file upside down.
convert "$pages/thumb-normal.png" "$pages/thumb-hover.png" "$pages/thumb-pressed.png" -append -orient TopLeft \
  -type TrueColorAlpha "TGA:$data/slider.tga"

# Window buttons, four cells of 16 x 16: help, minimize, maximize, close.
sys_page() {  # background foreground out
  convert -size 64x16 "xc:$1" -fill none -stroke "$2" -strokewidth 2 \
    -draw 'circle 8,6 8,3' -draw 'line 8,10 8,11' \
    -draw 'line 19,12 28,12' \
    -draw 'rectangle 35,4 44,12' \
    -draw 'line 51,4 60,12' -draw 'line 60,4 51,12' "PNG24:$3"
}
sys_page "$frame" '#C8D2DC' "$pages/sys0.png"
sys_page '#1B222B' '#FFFFFF' "$pages/sys1.png"
sys_page "$frame" '#5A6470' "$pages/sys2.png"

# Navigation buttons, five cells of 48 x 26: up, back, forward, home, search.
nav_page() {  # background foreground out
  convert -size 48x130 "xc:$1" -fill "$2" -stroke none \
    -draw 'polygon 24,4 34,16 28,16 28,22 20,22 20,16 14,16' \
    -draw 'polygon 12,39 24,30 24,35 36,35 36,43 24,43 24,48' \
    -draw 'polygon 36,65 24,56 24,61 12,61 12,69 24,69 24,74' \
    -draw 'polygon 24,82 36,92 32,92 32,101 16,101 16,92 12,92' \
    -fill none -stroke "$2" -strokewidth 3 -draw 'circle 21,115 21,109' -draw 'line 26,120 32,126' "PNG24:$3"
}
nav_page "$panel" '#C8D2DC' "$pages/nav0.png"
nav_page '#141A20' '#FFFFFF' "$pages/nav1.png"
nav_page "$panel" '#4A525C' "$pages/nav2.png"

# The stop button over the search button while a search runs: live, idle and pressed.
stop_page() {  # background foreground out
  convert -size 48x22 "xc:$1" -fill "$2" -draw 'rectangle 17,4 31,18' "PNG24:$3"
}
stop_page "$panel" '#D04040' "$pages/stop0.png"
stop_page "$panel" '#6A5050' "$pages/stop1.png"
stop_page '#141A20' '#FF7070' "$pages/stop2.png"

"$nibmake" "$data/sys.nib" "$pages/sys0.png" "$pages/sys1.png" "$pages/sys2.png"
"$nibmake" "$data/nav.nib" "$pages/nav0.png" "$pages/nav1.png" "$pages/nav2.png"
"$nibmake" "$data/stop.nib" "$pages/stop0.png" "$pages/stop1.png" "$pages/stop2.png"
