#!/usr/bin/env bash
# Draws the options panel's background into FOLDER: a plain face with a darker band along the
# bottom, where the buttons sit.
set -euo pipefail
cd "$1"
convert -size 600x440 xc:'#d4d4d4' -fill '#b8b8b8' -draw 'rectangle 0,404 599,439' PNG24:background.png
