#!/usr/bin/env bash
# The authoring program's storyboard and show-tile cells, drawn with ImageMagick from nothing but
# this script: the audio cells (no sound, a sound, a missing sound; up and down), the picture
# cells (empty and full; up and down) as 24-bit BMPs, the selection glows as 32-bit TGAs with
# alpha, and the default show icon.
# Usage: make_storyboard_cells.sh CONFIG_DIR
set -euo pipefail
config=$1
mkdir -p "$config"
magick=(convert +set date:create +set date:modify)

# An audio cell: $1 width, $2 face colour, $3 mark (none, note, cross), $4 output.
audio_cell() {
  local w=$1 face=$2 mark=$3 out=$4
  local draw=()
  case $mark in
    note) draw=(-fill '#40d060' -draw "rectangle $((w / 2 - 6)),3 $((w / 2 - 4)),8"
                -draw "circle $((w / 2 - 7)),8 $((w / 2 - 5)),8"
                -draw "rectangle $((w / 2 - 4)),3 $((w / 2 + 4)),4") ;;
    cross) draw=(-stroke '#e03030' -strokewidth 2 -draw "line $((w / 2 - 4)),2 $((w / 2 + 4)),8"
                 -draw "line $((w / 2 - 4)),8 $((w / 2 + 4)),2") ;;
  esac
  "${magick[@]}" -size "${w}x11" "xc:$face" -fill none -stroke '#101010' -draw "rectangle 0,0 $((w - 1)),10" \
    -stroke none "${draw[@]}" -type TrueColor BMP3:"$out"
}

# A picture cell: $1 size, $2 face colours (gradient), $3 frame colour, $4 output.
picture_cell() {
  local size=$1 face=$2 frame=$3 out=$4
  local w=${size%x*} h=${size#*x}
  "${magick[@]}" -size "$size" "gradient:$face" -fill none -stroke "$frame" -strokewidth 2 \
    -draw "rectangle 1,1 $((w - 2)),$((h - 2))" -type TrueColor BMP3:"$out"
}

# A glow: transparent inside, a soft coloured rim; $1 size, $2 colour, $3 output.
glow() {
  local size=$1 colour=$2 out=$3
  local w=${size%x*} h=${size#*x}
  "${magick[@]}" -size "$size" xc:none -fill none -stroke "$colour" -strokewidth 6 \
    -draw "rectangle 3,3 $((w - 4)),$((h - 4))" -channel A -blur 0x2 +channel \
    -depth 8 -type TrueColorAlpha TGA:"$out"
}

for kind in Slot Show; do
  if [ $kind = Slot ]; then w=96 h=72; else w=64 h=48; fi
  audio_cell $w '#3a3a44' none "$config/${kind}AudioEmptyUp.bmp"
  audio_cell $w '#5a6a90' none "$config/${kind}AudioEmptyDown.bmp"
  audio_cell $w '#3a3a44' note "$config/${kind}AudioFullUp.bmp"
  audio_cell $w '#5a6a90' note "$config/${kind}AudioFullDown.bmp"
  audio_cell $w '#3a3a44' cross "$config/Missing${kind}AudioFullUp.bmp"
  audio_cell $w '#5a6a90' cross "$config/Missing${kind}AudioFullDown.bmp"
  picture_cell ${w}x$h '#2c2c34-#3c3c48' '#18181c' "$config/${kind}ImageEmptyUp.bmp"
  picture_cell ${w}x$h '#40506c-#5a6a90' '#18181c' "$config/${kind}ImageEmptyDown.bmp"
  picture_cell ${w}x$h '#505060-#707088' '#18181c' "$config/${kind}ImageFullUp.bmp"
  picture_cell ${w}x$h '#6070a0-#8090c0' '#18181c' "$config/${kind}ImageFullDown.bmp"
done
glow 96x72 '#ffd040' "$config/TLImageGlowDown.tga"
glow 64x48 '#ffd040' "$config/ShowImageGlow.tga"

# The show tile's picture of a show that brings none: a stack of three frames.
"${magick[@]}" -size 64x48 'gradient:#3060a0-#80b0e0' -fill '#f0f0f0' -stroke '#202020' \
  -draw 'rectangle 22,8 54,32' -draw 'rectangle 16,13 48,37' -draw 'rectangle 10,18 42,42' \
  -fill '#f8d040' -stroke none -draw 'circle 32,28 35,28' -depth 8 -type TrueColor TGA:"$config/ShowIcon.tga"
