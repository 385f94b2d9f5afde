#!/usr/bin/env bash
# Draws the authoring program's panel backgrounds into FOLDER as 24-bit pictures: main.png, the
# 640 x 480 main panel with its drag strip along the top and darker wells where the storyboard,
# the show tile and the bin sit (the program cuts the strips' backdrops from them), and
# property.png, the 380 x 275 face of the property, save-as and packaging panels.
set -euo pipefail
folder=$1
cd "$folder"
# Wells as left,top right,bottom (inclusive) of the default window layout.
storyboard='50,24 591,116'
show_tile='63,142 126,216'
bin='208,192 563,466'
convert -size 640x480 gradient:'#2d4a66-#15283a' \
  -fill '#3c6486' -draw 'rectangle 0,0 639,22' \
  -fill '#0d1a26' -draw "rectangle $storyboard" -draw "rectangle $show_tile" -draw "rectangle $bin" \
  -fill none -stroke '#5b88ad' -draw 'rectangle 49,23 592,117' -draw 'rectangle 62,141 127,217' \
  -draw 'rectangle 207,191 564,467' PNG24:main.png
convert -size 380x275 gradient:'#3a5c7c-#1d344a' -fill '#4a7396' -draw 'rectangle 0,0 379,21' \
  -fill none -stroke '#5b88ad' -draw 'rectangle 0,0 379,274' PNG24:property.png
