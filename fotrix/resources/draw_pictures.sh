#!/usr/bin/env bash
# Draws the capture control's own pictures into FOLDER: uncompressed 24-bit bitmaps, named by
# their resource numbers, and the crop and zoom cursor.
#   261         what the control shows before it holds a picture: a camera on grey, 160 x 120
#   135..137    the picture viewer's caption buttons: full screen, fit (on), fit (off)
#   262, 263    play while playing, play
#   264, 265    pause, and stop while stopping
#   266..268    record, recording, recording's blink
#   283, 284    crop, crop mode
#   1002        stop
#   285         the clip window's save button
#   280         the snapshot pad's background tile, 32 x 116
#   crop.cur    a magnifier, its hot spot at the glass's centre
set -euo pipefail
cd "$1"

# convert's arguments, the last one the bitmap to write.
bmp() { convert "${@:1:$#-1}" -type TrueColor -compress None "BMP3:${!#}"; }
# A raised 16 x 14 caption button face; further -draw arguments paint its symbol.
button() {
  local out=$1 pressed=$2
  shift 2
  local light=white dark='#808080'
  if [ "$pressed" = 1 ]; then light='#808080'; dark=white; fi
  convert -size 16x14 xc:'#c0c0c0' \
    -fill none -stroke "$light" -draw 'line 0,0 15,0' -draw 'line 0,0 0,13' \
    -stroke "$dark" -draw 'line 15,0 15,13' -draw 'line 0,13 15,13' -stroke none "$@" \
    -type TrueColor -compress None "BMP3:$out"
}

bmp -size 160x120 xc:'#9aa4ae' \
  -fill '#2c3138' -draw 'roundrectangle 30,36 130,96 8,8' -draw 'rectangle 48,26 76,38' \
  -fill '#5b6470' -draw 'circle 80,66 80,44' -fill '#14171b' -draw 'circle 80,66 80,52' \
  -fill '#7fa7d6' -draw 'circle 84,62 84,58' -fill '#e0b040' -draw 'rectangle 112,44 122,50' \
  261.bmp

button 135.bmp 0 -fill none -stroke black -draw 'rectangle 3,3 12,10' -draw 'line 3,4 12,4'
button 136.bmp 1 -fill none -stroke black -draw 'rectangle 5,4 10,9' -stroke '#404040' -draw 'rectangle 2,2 13,11'
button 137.bmp 0 -fill none -stroke black -draw 'rectangle 5,4 10,9' -draw 'line 2,2 4,4' -draw 'line 13,2 11,4' \
  -draw 'line 2,11 4,9' -draw 'line 13,11 11,9'
button 262.bmp 1 -fill '#108010' -draw 'polygon 5,3 12,7 5,11'
button 263.bmp 0 -fill black -draw 'polygon 5,3 12,7 5,11'
button 264.bmp 0 -fill black -draw 'rectangle 4,3 6,10' -draw 'rectangle 9,3 11,10'
button 265.bmp 1 -fill '#404040' -draw 'rectangle 4,3 11,10'
button 266.bmp 0 -fill '#801010' -draw 'circle 8,7 8,3'
button 267.bmp 1 -fill '#ff2020' -draw 'circle 8,7 8,3'
button 268.bmp 1 -fill '#ff2020' -draw 'circle 8,7 8,3' -fill none -stroke '#ffd0d0' -draw 'circle 8,7 8,2'
button 283.bmp 0 -fill none -stroke black -draw 'line 4,2 4,10' -draw 'line 2,4 11,4' -draw 'line 11,4 11,12' \
  -draw 'line 4,10 13,10'
button 284.bmp 1 -fill none -stroke '#0000c0' -draw 'line 4,2 4,10' -draw 'line 2,4 11,4' -draw 'line 11,4 11,12' \
  -draw 'line 4,10 13,10'
button 1002.bmp 0 -fill black -draw 'rectangle 4,3 11,10'
button 285.bmp 0 -fill '#303080' -draw 'rectangle 3,2 12,11' -fill '#e0e0e0' -draw 'rectangle 5,2 10,5' \
  -fill '#c0c0c0' -draw 'rectangle 5,8 10,11'

bmp -size 32x116 gradient:'#b9a27e-#8e7654' -fill none -stroke '#7d6748' -draw 'line 0,38 31,38' \
  -draw 'line 0,77 31,77' -stroke '#c8b28e' -draw 'line 0,39 31,39' -draw 'line 0,78 31,78' 280.bmp

# The cursor: drawn as a one-image icon, then marked as a cursor with its hot spot.
convert -size 32x32 xc:none -fill none -stroke black -strokewidth 3 -draw 'circle 12,12 12,4' \
  -draw 'line 18,18 28,28' -stroke white -strokewidth 1 -draw 'circle 12,12 12,5' ICO:crop.ico
printf '\x02\x00' | dd of=crop.ico bs=1 seek=2 conv=notrunc status=none
printf '\x0c\x00\x0c\x00' | dd of=crop.ico bs=1 seek=10 conv=notrunc status=none
mv crop.ico crop.cur
