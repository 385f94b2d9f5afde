#!/usr/bin/env bash
# The authoring program's interface sounds and its test sound, synthesised with sox as plain PCM
# WAVE files with the canonical 44-byte header (the program's wave player reads no other layout).
# Usage: make_interface_sounds.sh CONFIG_DIR
set -euo pipefail
config=$1
mkdir -p "$config"

# $1 file, $2 rate, $3 channels, $4 bits, then sox's synth arguments.
sound() {
  local out=$1 rate=$2 channels=$3 bits=$4
  shift 4
  sox -q -n -r "$rate" -c "$channels" -b "$bits" -e "$([ "$bits" = 8 ] && echo unsigned || echo signed)-integer" \
    -t wavpcm "$config/$out.tmp" synth "$@" fade 0 -0 0.01 gain -6
  mv "$config/$out.tmp" "$config/$out"
}

sound BinButtons.wav 22050 1 8 0.04 sine 880
sound BinNavigateButtons.wav 22050 1 8 0.04 sine 660
sound PlaybackButtons.wav 22050 1 16 0.08 sine 523:784
sound ShowButtons.wav 22050 1 16 0.07 square 440
sound StoryboardButtons.wav 11025 1 8 0.08 triangle 990
sound SlideLeft.wav 22050 2 16 0.15 sine 700:400 sine 400:700
sound SlideRight.wav 22050 2 16 0.15 sine 400:700 sine 700:400
sound PickUp.wav 22050 1 16 0.09 sine 300:900
sound Drop.wav 22050 1 16 0.09 sine 900:300
# 8-bit mono sounds are an even number of samples long, so that the data needs no pad byte.
# The test sound: one second of a chord, 8-bit as its name says.
sound AudioTest8.wav 22050 2 8 1.0 sine 440 sine 554
