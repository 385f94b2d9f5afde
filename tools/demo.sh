#!/usr/bin/env bash
# The suite's main job: installs the packages of tools/packages.txt (not the test-only ones),
# builds what the player needs to play the demo show (the player, the servers it loads, the
# registration tools and the content; no tests, benchmarks or fuzz targets) and plays the demo show.
# With a reachable display the show plays full screen with sound; without one it plays headless
# on the virtual clock and every presented frame and the sound go to a folder named at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash tools/install-packages.sh
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
build=build/demo
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORV_TESTS=OFF
build_start=$(date +%s)
cmake --build "$build" -j "${NORV_JOBS:-$(nproc)}" --target main_job
bin="$root/$build/bin"
echo "Built the player, its servers and the content in $(( $(date +%s) - build_start )) s into $bin."
# The capture control's install keys (its install folder and the device's video format), which
# its library reads even while it is being registered.
if [ -x "$bin/regtool" ] && [ -f "$bin/fotrix-keys.txt" ]; then
  "$bin/regtool" load "$bin/fotrix-keys.txt" || echo "Could not load the capture control's keys"
fi
# Register every in-process server of the program folder, as the installer does.
if [ -x "$bin/regsvr32" ]; then
  for server in "$bin"/*.so; do
    [ -e "$server" ] || continue
    case "$(basename "$server")" in libnorv_*) continue ;; esac
    "$bin/regsvr32" /s "$server" || echo "Could not register $(basename "$server")"
  done
fi
# Record the player and the content tree as the player's installer does.
if [ -x "$bin/regtool" ] && [ -d "$bin/content" ]; then
  bash tools/register-player.sh "$bin" "$bin/content" || echo "Could not register the player"
  # The help, when this build has it: its servers, and the help host of the "Help" folder beside
  # the program folder that the authoring program starts.
  if [ -x "$root/$build/Help/Fhelp" ]; then
    bash tools/register-help.sh "$bin" "$root/$build/Help" || echo "Could not register the help"
  fi
  # The picture browser finds its art in the folder of the program this value names.
  roamer="C:${root//\//\\}\\$build\\bin\\ImageRoamer.exe"
  "$bin/regtool" set 'HKEY_LOCAL_MACHINE\SOFTWARE\Norv\Wexlo' ImageRoamer sz "${roamer//\//\\}" ||
    echo "Could not record the picture browser"
fi
player="$bin/TellarionPlayer"
if [ ! -x "$player" ]; then
  echo "The show player was not built; the programs in $bin:"
  ls "$bin"
  exit 1
fi

out="$root/build/demo-output"
rm -rf "$out"
mkdir -p "$out/frames"

# The demo show the content build puts into the program folder; without it, a small show of
# three generated pictures over a generated tone, made in the output folder.
show=$(find "$bin" \( -iname 'demo*.tlv' -o -iname 'demo*.shw' \) -print -quit 2>/dev/null || true)
if [ -z "$show" ]; then
  mkdir -p "$out/show/Pics"
  for colour in red green blue; do convert -size 640x480 "xc:$colour" "$out/show/Pics/$colour.jpg"; done
  sox -n -r 22050 -b 16 -c 1 "$out/show/tone.wav" synth 3 sine 440 vol 0.3
  {
    printf '[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\nSoundFilename=tone.wav\nType=1\n'
    index=0
    for colour in red green blue; do
      printf '\n[Object %d]\nDuration=1.000000\nDurationEnable=true\nFilename=Pics\\%s.jpg\nType=2\n' "$index" "$colour"
      index=$((index + 1))
    done
  } > "$out/show/three.tlv"
  show="$out/show/three.tlv"
  echo "No demo show in $bin; playing a generated three-picture show instead."
fi

# The player finds its content folders (Effects, Music, Pictures, Shows, Sounds) and resolves the
# pictures that effect descriptions name from the folder it starts in, as an installed player does
# from the content folder.
content="$bin/content"
[ -d "$content" ] || content=$(dirname "$show")
log="$bin/TellarionLog.txt"
rm -f "$log"
status=0
if [ "${NORV_DISPLAY:-}" != headless ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Playing $show full screen (Escape stops it)."
  (cd "$content" && "$player" "$show") || status=$?
  mode="on the desktop"
else
  echo "No display: playing $show headless on the virtual clock."
  (cd "$content" && NORV_DISPLAY=headless NORV_CLOCK=virtual NORV_CAPTURE="$out/frames" \
    NORV_AUDIO="file:$out/sound.wav" "$player" "$show") || status=$?
  mode="headless"
fi

echo "Played $show $mode; the player exited with $status."
[ -f "$log" ] && grep '^TellarionPlayer:' "$log" || true
if [ "$mode" = headless ]; then
  frames=$(find "$out/frames" -name '*.png' | wc -l)
  echo "Output folder: $out"
  echo "  frames presented: $frames (in $out/frames)"
  if [ -s "$out/sound.wav" ]; then
    echo "  sound: $out/sound.wav ($(stat -c %s "$out/sound.wav") bytes)"
  else
    echo "  sound: none recorded"
  fi
  if [ "$frames" -eq 0 ]; then
    if [ ! -e "$bin/vireo.so" ]; then
      echo "Nothing was presented: this build has no engine library (vireo.so) in $bin, so the player read the show but could not play it."
    else
      echo "Nothing was presented; the player's log is $log."
    fi
  fi
fi
exit "$status"
