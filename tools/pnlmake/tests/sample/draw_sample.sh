#!/usr/bin/env bash
# Draws the pictures of the sample panel into FOLDER: a background and one other look at 24 bits,
# and two masks (8-bit grey) for the looks' window shapes.
set -euo pipefail
folder=$1
cd "$folder"
convert -size 80x50 gradient:'#2a4d6e-#8fb3d4' PNG24:background.png
convert background.png -fill '#e0a030' -draw 'rectangle 50,10 69,29' PNG24:lit.png
convert -size 80x50 xc:black -fill white -draw 'roundrectangle 0,0 79,49 8,8' -type Grayscale -depth 8 PNG8:shape.png
convert -size 80x50 xc:black -fill white -draw 'rectangle 0,0 59,49' -type Grayscale -depth 8 PNG8:narrow.png
