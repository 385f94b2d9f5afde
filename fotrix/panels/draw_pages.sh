#!/usr/bin/env bash
# Draws the capture UI's page backgrounds into FOLDER: seven 630 x 341 faces (main, preview,
# adjust, setup, time-lapse, after preview, mini) sharing the command strip along the top, each
# with its own wells below it, and the two window shapes: the whole rounded face and the strip the
# mini page keeps.
set -euo pipefail
cd "$1"
# Wells as "colour left,top right,bottom" per page.
wells=(
  "#15283a 8,86,621,333"
  "#15283a 8,86,173,213 #203a52 176,86,621,333"
  "#15283a 8,86,219,245 #203a52 348,80,434,256 #1a3247 436,80,621,256"
  "#203a52 8,86,321,333 #1a3247 326,86,621,333"
  "#203a52 8,86,621,333 #15283a 86,116,400,142"
  "#15283a 8,86,621,333 #2a4d6a 8,86,173,213"
  "#203a52 536,26,625,52"
)
for page in 0 1 2 3 4 5 6; do
  draw=(-fill '#3f6a8c' -draw 'rectangle 0,0 629,79' -fill '#2a4d6a' -draw 'rectangle 300,4 536,74')
  read -r -a parts <<< "${wells[$page]}"
  for ((i = 0; i < ${#parts[@]}; i += 2)); do
    IFS=, read -r left top right bottom <<< "${parts[i + 1]}"
    draw+=(-fill "${parts[i]}" -draw "rectangle $left,$top $right,$bottom")
  done
  convert -size 630x341 gradient:'#2d4a66-#15283a' "${draw[@]}" PNG24:"page$page.png"
done
convert -size 630x341 xc:black -fill white -draw 'roundrectangle 0,0 629,340 14,14' -type Grayscale -depth 8 PNG8:shape.png
convert -size 630x341 xc:black -fill white -draw 'roundrectangle 0,0 629,79 14,14' -type Grayscale -depth 8 PNG8:mini.png
