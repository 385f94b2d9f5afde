#!/usr/bin/env bash
# Draws the snapshot pad panel's background (630 x 200, the pad's window) into FOLDER: a framed
# plate with a sunken well where the strip of snaps sits (546 x 116 at 40, 35).
# Usage: draw_pad_panel.sh FOLDER
set -euo pipefail
convert -size 630x200 gradient:'#b9a27e'-'#8e7654' -fill none -stroke '#7d6748' -strokewidth 2 \
  -draw 'rectangle 1,1 628,198' -stroke '#5e4c33' -strokewidth 1 -draw 'rectangle 38,33 587,152' \
  "PNG24:$1/pad_back.png"
