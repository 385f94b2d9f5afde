#!/usr/bin/env bash
# Music, sounds and narration: chords and rhythms synthesised with sox at the rates and sizes
# the engine plays (8/11/22/44.1/48 kHz, 8 and 16 bits, mono and stereo), narration spoken by
# espeak-ng. Everything is short, to keep the build quick.
# Usage: make_sounds.sh MUSIC_DIR SOUNDS_DIR NARRATION_TEXT
set -euo pipefail
music=$1
sounds=$2
narration=$3
mkdir -p "$music" "$sounds"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# chord OUT SECONDS FREQ... : one chord of plucked and sine voices, faded in and out.
chord() {
  local out=$1 seconds=$2
  shift 2
  local voices=()
  for f in "$@"; do voices+=(pluck "$f"); done
  sox -r 48000 -c "$#" -n "$out" synth "$seconds" "${voices[@]}" remix "1-$#" norm -6 fade 0.02 "$seconds" 0.2
}

# A progression: C, A minor, F, G, twice around.
progression() {
  local out=$1 beat=$2 parts=()
  local -a chords=("261.6 329.6 392.0" "220.0 261.6 329.6" "174.6 220.0 261.6" "196.0 246.9 293.7")
  for round in 1 2; do
    for i in 0 1 2 3; do
      chord "$work/c$round$i.wav" "$beat" ${chords[$i]}
      parts+=("$work/c$round$i.wav")
    done
  done
  sox "${parts[@]}" "$out"
}

# A rhythm: a low drum on every beat, a noise hat between.
rhythm() {
  local out=$1 beats=$2
  sox -n -r 48000 -c 1 "$work/drum.wav" synth 0.12 sine 110-55 fade 0 0.12 0.1 pad 0 0.13
  sox -n -r 48000 -c 1 "$work/hat.wav" synth 0.04 whitenoise vol 0.3 fade 0 0.04 0.03 pad 0.125 0.085
  sox -m "$work/drum.wav" "$work/hat.wav" "$work/beat.wav"
  sox "$work/beat.wav" "$out" repeat $((beats - 1)) norm -3
}

progression "$work/progression.wav" 0.75
rhythm "$work/rhythm.wav" 24
sox -m "$work/progression.wav" "$work/rhythm.wav" -r 44100 -b 16 -c 2 "$music/ChordsAndDrums44k.wav" norm -3
sox "$work/progression.wav" -r 48000 -b 16 -c 2 "$music/Chords48k.wav" reverb 30 norm -3
sox "$work/rhythm.wav" -r 22050 -b 16 -c 1 "$music/Rhythm22k.wav"
sox "$work/progression.wav" -r 11025 -b 8 -c 2 "$music/Chords11k8bit.wav" trim 0 3

chord "$work/chime.wav" 1.2 523.3 659.3 784.0 1046.5
sox "$work/chime.wav" -r 11025 -b 8 -c 1 "$sounds/Chime11k.wav"
sox "$work/chime.wav" -r 8000 -b 8 -c 1 "$sounds/Chime8k.wav"
sox "$work/chime.wav" -r 44100 -b 16 -c 2 "$sounds/Chime44k.wav"
rhythm "$work/knock.wav" 3
sox "$work/knock.wav" -r 22050 -b 8 -c 2 "$sounds/Knock22k8bit.wav"
sox "$work/knock.wav" -r 48000 -b 16 -c 1 "$sounds/Knock48k.wav"

# Narration: one file per line of the text, 22 kHz 16-bit mono.
n=1
while IFS= read -r line; do
  [ -n "$line" ] || continue
  espeak-ng -s 150 -w "$work/voice.wav" "$line"
  sox "$work/voice.wav" -r 22050 -b 16 -c 1 "$sounds/Narration$n.wav" norm -3
  n=$((n + 1))
done < "$narration"

# A recorded sound, as the authoring program's recorder leaves them in Sounds\Recorded.
mkdir -p "$sounds/Recorded"
sox "$sounds/Narration1.wav" -r 11025 -b 16 -c 1 "$sounds/Recorded/Greeting.wav"
