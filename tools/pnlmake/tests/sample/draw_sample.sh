#!/usr/bin/env bash
# Draws the pictures of the sample panel into FOLDER: a background and one other look at 24 bits,
# two masks (8-bit grey) for the looks' window shapes, a grey mask and a palette picture for a
# label's content and a button's face, two faces whose names differ only in case, and the
# numbered frames of a knob's and a slider's picture sequences.
set -euo pipefail
folder=$1
cd "$folder"
convert -size 80x50 gradient:'#2a4d6e-#8fb3d4' PNG24:background.png
convert background.png -fill '#e0a030' -draw 'rectangle 50,10 69,29' PNG24:lit.png
convert -size 80x50 xc:black -fill white -draw 'roundrectangle 0,0 79,49 8,8' -type Grayscale -depth 8 PNG8:shape.png
convert -size 80x50 xc:black -fill white -draw 'rectangle 0,0 59,49' -type Grayscale -depth 8 PNG8:narrow.png
convert -size 16x10 gradient:black-white -define png:color-type=0 -depth 8 PNG:glyph.png
convert -size 16x10 gradient:'#c03020-#2030c0' -colors 12 -define png:color-type=3 -define png:bit-depth=8 PNG:face.png
mkdir -p one two
convert -size 12x12 xc:'#20a040' PNG24:one/Face.png
convert -size 12x12 xc:'#a02040' PNG24:two/FACE.png
# ImageMagick reads '%' in a file name as a frame number: the frames are drawn under plain names
# and moved into the numbered folders.
mkdir -p 'knob%d.png' 'meter%02d.png'
for i in 0 1 2 3; do
  convert -size 20x20 xc:"rgb($((i * 60)),120,200)" -fill white -draw "circle 10,10 10,$((3 + i * 2))" PNG24:frame.png
  mv frame.png "knob%d.png/knob$i.png"
  convert -size 40x8 xc:"rgb(200,$((i * 60)),60)" PNG24:frame.png
  mv frame.png "meter%02d.png/meter0$i.png"
done
