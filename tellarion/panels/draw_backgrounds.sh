#!/usr/bin/env bash
# Draws the authoring program's panel pictures into FOLDER as 24-bit pictures: main.png, the
# 640 x 480 main panel with its drag strip along the top and darker wells where the storyboard,
# the show tile and the bin sit (the program cuts the strips' backdrops from them), and
# property.png, the 380 x 275 face of the property, save-as and packaging panels.
# The picture panel's three picons show a tall picture on a screen as each way of resizing puts
# it: cut to fill the screen, stretched as large as it goes, or centred at its own size. The
# buttons that show a sign for a caption (the sound panel's record, stop and play, the fade
# panel's three speeds) and the colour swatches have faces drawn here too.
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

# A tall picture (sky, sun, hill) and the three ways it meets a 30 x 20 screen, each in a grey
# bezel (32 x 22 in all, as tall as the buttons beside them).
convert -size 24x30 xc:'#7fb6e8' -fill '#f4d03f' -draw 'circle 16,8 19,8' \
  -fill '#3f8f3a' -draw 'ellipse 12,30 18,11 0,360' -fill '#2c6e2a' -draw 'rectangle 0,27 23,29' scene.png
screen() {  # screen NAME RESIZE-OPTIONS...
  local name=$1
  shift
  convert scene.png "$@" -background black -gravity center -extent 30x20 \
    -bordercolor '#a9b4bf' -border 1 PNG24:"$name"
}
screen picon_fill.png -resize '30x20^'
screen picon_full.png -resize '30x20'
screen picon_center.png -resize '12x15'
rm scene.png

# faces NAME WIDTH HEIGHT DRAW...: a button's four faces (up, under the mouse, down, greyed) with
# its sign drawn by DRAW (in the sign's colour, or fill and stroke of its own) in the middle.
faces() {
  local name=$1 width=$2 height=$3
  shift 3
  local state face light dark sign
  for state in up excited down ghosted; do
    case $state in
      up) face='#2b2352' light='#6d66a3' dark='#0b0a16' sign='#ffc020' ;;
      excited) face='#3a3170' light='#8d86c3' dark='#0b0a16' sign='#ffd860' ;;
      down) face='#5b4f9e' light='#0b0a16' dark='#8d86c3' sign='#ffd860' ;;
      ghosted) face='#3b3b48' light='#5d5d6a' dark='#1b1b22' sign='#8a8a8a' ;;
    esac
    convert -size "${width}x${height}" xc:"$face" \
      -fill "$light" -draw "rectangle 0,0 $((width - 1)),0" -draw "rectangle 0,0 0,$((height - 1))" \
      -fill "$dark" -draw "rectangle 0,$((height - 1)) $((width - 1)),$((height - 1))" \
      -draw "rectangle $((width - 1)),0 $((width - 1)),$((height - 1))" \
      -fill "$sign" -stroke none "$@" PNG24:"${name}_${state}.png"
  done
}
faces transport_record 30 22 -fill '#e0402a' -draw 'circle 14.5,10.5 14.5,5.5'
faces transport_stop 30 22 -draw 'rectangle 10,6 19,15'
faces transport_play 30 22 -draw 'polygon 11,5 20,10.5 11,16'
chevron='polygon 0,0 3,0 8,5 3,10 0,10 5,5'
faces speed_slow 34 22 -draw "translate 13,6 $chevron"
faces speed_medium 34 22 -draw "translate 10,6 $chevron" -draw "translate 17,6 $chevron"
faces speed_fast 34 22 -draw "translate 6,6 $chevron" -draw "translate 13,6 $chevron" -draw "translate 20,6 $chevron"

# The show panel's background colour swatches, 24 x 24, the colour itself in the middle of
# every face: up in a thin dark rim, under the mouse in a light one, chosen in a white ring, and
# greyed half washed out.
for colour in 000000 ffffff 808080 800000 006400 000080 008080 800080 806000; do
  convert -size 22x22 xc:"#$colour" -bordercolor '#101c28' -border 1 PNG24:"swatch_${colour}_up.png"
  convert -size 20x20 xc:"#$colour" -bordercolor '#101c28' -border 1 -bordercolor '#dce6f0' -border 1 \
    PNG24:"swatch_${colour}_excited.png"
  convert -size 18x18 xc:"#$colour" -bordercolor black -border 1 -bordercolor white -border 2 \
    PNG24:"swatch_${colour}_down.png"
  convert -size 22x22 xc:"#$colour" -fill '#6f8497' -colorize 50 -bordercolor '#101c28' -border 1 \
    PNG24:"swatch_${colour}_ghosted.png"
done
