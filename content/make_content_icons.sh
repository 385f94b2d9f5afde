#!/usr/bin/env bash
# The authoring program's default content icons (96 x 72, 24-bit BMPs), drawn with ImageMagick
# from nothing but this script: a missing file, a picture, music, a sound and any other file.
# Usage: make_content_icons.sh CONFIG_DIR
set -euo pipefail
config=$1
mkdir -p "$config"
magick=(convert +set date:create +set date:modify)

# A tile with a gradient face and a dark frame; the remaining arguments draw its mark.
# $1 face gradient, $2 output, $3... drawing options.
icon() {
  local face=$1 out=$2
  shift 2
  "${magick[@]}" -size 96x72 "gradient:$face" -fill none -stroke '#18181c' -strokewidth 2 \
    -draw 'rectangle 1,1 94,70' "$@" -type TrueColor BMP3:"$out"
}

icon '#505058-#303038' "$config/MissingContent.bmp" \
  -stroke '#e03030' -strokewidth 6 -draw 'line 28,16 68,56' -draw 'line 68,16 28,56'
icon '#3060a0-#80b0e0' "$config/DefaultImageIcon96x72.bmp" \
  -stroke none -fill '#2f7a30' -draw 'polygon 8,64 36,30 58,64' -draw 'polygon 40,64 64,38 88,64' \
  -fill '#f8d040' -draw 'circle 72,20 78,20'
icon '#402850-#704890' "$config/Music96x72.bmp" \
  -stroke none -fill '#f0f0f0' -draw 'rectangle 40,18 44,50' -draw 'rectangle 60,14 64,46' \
  -draw 'polygon 40,18 64,12 64,20 40,26' -draw 'ellipse 36,51 7,5 0,360' -draw 'ellipse 56,47 7,5 0,360'
icon '#205040-#409070' "$config/Speaker96x72.bmp" \
  -stroke none -fill '#f0f0f0' -draw 'rectangle 26,28 38,44' -draw 'polygon 38,28 54,16 54,56 38,44' \
  -fill none -stroke '#f0f0f0' -strokewidth 3 -draw 'arc 52,24 70,48 -60,60' -draw 'arc 56,16 80,56 -60,60'
icon '#606068-#404048' "$config/DefaultFileIcon96x72.bmp" \
  -stroke '#202020' -strokewidth 1 -fill '#f4f4f4' -draw 'polygon 32,10 56,10 66,20 66,62 32,62 32,10' \
  -fill '#c8c8c8' -draw 'polygon 56,10 56,20 66,20' \
  -stroke '#909090' -draw 'line 38,30 60,30' -draw 'line 38,38 60,38' -draw 'line 38,46 60,46'
