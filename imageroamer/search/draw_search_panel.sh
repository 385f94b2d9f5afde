#!/usr/bin/env bash
# Draws the search panel's background (356 x 364, the search window's size) into FOLDER.
# Usage: draw_search_panel.sh FOLDER
set -euo pipefail
convert -size 356x364 gradient:'#3A4757'-'#1B222B' -fill none -stroke '#55667A' -strokewidth 2 \
  -draw 'rectangle 1,1 354,362' "PNG24:$1/search_back.png"
