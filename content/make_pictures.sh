#!/usr/bin/env bash
# Sample pictures and the preview placeholders, drawn with ImageMagick from nothing but this
# script: landscape and portrait, odd sizes, greyscale and CMYK JPEGs, PNG, BMP and TIFF.
# Usage: make_pictures.sh PICTURES_DIR CONFIG_DIR
set -euo pipefail
pictures=$1
config=$2
mkdir -p "$pictures" "$config"
magick=(convert -define png:exclude-chunks=date,time +set date:create +set date:modify)

# A scene: sky gradient, sun, hills; $1 size, $2 sky colours, $3 output, further ImageMagick options.
scene() {
  local size=$1 sky=$2 out=$3
  shift 3
  local w=${size%x*} h=${size#*x}
  "${magick[@]}" -size "$size" "gradient:$sky" \
    -fill '#f8d040' -draw "circle $((w * 3 / 4)),$((h / 4)) $((w * 3 / 4 + h / 10)),$((h / 4))" \
    -fill '#3c7a3a' -draw "ellipse $((w / 4)),$h $((w / 2)),$((h * 2 / 5)) 180,360" \
    -fill '#2a5a2c' -draw "ellipse $((w * 3 / 4)),$h $((w / 2)),$((h / 3)) 180,360" \
    -depth 8 "$@" "$out"
}

scene 800x600 '#5a9ae0-#d8ecff' "$pictures/Landscape.jpg" -quality 88
scene 480x720 '#20306a-#f0a060' "$pictures/Portrait.jpg" -quality 85
scene 1280x960 '#7ab8f0-#ffffff' "$pictures/LargeLandscape.jpg" -quality 80
scene 333x217 '#c04060-#ffe0a0' "$pictures/OddSize.png"
scene 641x479 '#406080-#a0c0e0' "$pictures/OddLandscape.jpg" -quality 90
scene 640x480 '#808080-#f0f0f0' "$pictures/Greyscale.jpg" -colorspace Gray -quality 85
scene 640x480 '#1060a0-#f0f0c0' "$pictures/Cmyk.jpg" -colorspace CMYK -quality 85
scene 720x540 '#003040-#60c0c0' "$pictures/Harbour.tif" -compress RLE
"${magick[@]}" -size 160x120 pattern:checkerboard -scale 400% -fill '#c03030' -colorize 40 \
  -fill '#ffffff' -draw 'rectangle 200,140 440,340' BMP3:"$pictures/Tiles.bmp"
"${magick[@]}" -size 320x240 'gradient:#ff8000-#0040ff' -colors 200 -type Palette BMP3:"$pictures/Palette.bmp"
"${magick[@]}" -size 500x500 radial-gradient:'#ffffff-#3050a0' -fill '#f0c020' \
  -draw 'polygon 250,60 300,200 450,200 330,290 380,440 250,350 120,440 170,290 50,200 200,200' -depth 8 "$pictures/Star.png"

# The placeholders shown around an effect or fade preview: A before, B after.
"${magick[@]}" -size 640x480 'gradient:#2050c0-#80b0ff' -fill '#ffffff' -draw 'rectangle 80,80 240,400' \
  -quality 85 "$config/ADVE.jpg"
"${magick[@]}" -size 640x480 'gradient:#e07020-#ffd080' -fill '#000000' -draw 'circle 420,240 420,100' \
  -quality 85 "$config/BDVE.jpg"
"${magick[@]}" -size 640x480 xc:'#204080' -fill '#6090e0' -draw 'rectangle 0,0 320,480' -quality 85 "$config/AWipe.jpg"
"${magick[@]}" -size 640x480 xc:'#c05010' -fill '#f0a060' -draw 'rectangle 320,0 640,480' -quality 85 "$config/BWipe.jpg"
