#!/usr/bin/env bash
# Makes the capture software's install medium in OUT from the built program folder BIN: the
# staged programs, servers and content packed by trnmake into Data.trn and Logfile.ini, the set-up
# information Data.inf, the build number in "time", the billboards "Zoraviv" drawn by ImageMagick
# and packed by `trnmake billboards`, the fonts under the names the installer adds (copies of
# Liberation fonts), and the installer's own files beside them. PANEL is the compiled Setup.pnl.
#   make_medium.sh BIN OUT PANEL
set -euo pipefail
bin=$1 out=$2 panel=$3
source_dir=$(cd "$(dirname "$0")" && pwd)
build_number=312
fonts=/usr/share/fonts/truetype/liberation2

work=$(mktemp -d "${out%/}.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/stage
mkdir -p "$stage"/{FotrixApp,Tellarion,WexloImageRoamer,Shared,WexTemp} \
         "$stage/BasicContent/Effects" "$stage/BasicContent/Sounds" \
         "$stage/AdditionalContent/Music" "$stage/AdditionalContent/Sounds"
cp "$bin/fotrixp.so" "$stage/FotrixApp/"
cp "$bin/libnorv_platform.so" "$bin/libnorv_platform_sdl.so" "$bin/libnorv_platform_movie.so" \
   "$bin/libnorv_platform_print.so" "$stage/Tellarion/"
# What the show program packages with: the opener every package starts with, and packshow, which
# packs a show as the program's package panel does (with the player from the installed list).
cp "$bin/SelfOpener.bin" "$bin/packshow" "$stage/Tellarion/"
# Every file the player list names (the player, its install program, the list itself, the engine
# and what they load), which the common components install from Wexlo\WexTemp with /I. A listed
# file that Logfile.ini leaves out of the section would never reach a machine: the medium is not
# made.
mapfile -t player_files < <(tr -d '\r' < "$bin/T98Unstager.ini" | sed -n 's/^Filename=//p')
carried=$(sed -n '/^\[WexTemp\]/,/^\[/{/^\[/d;s/,.*//;p}' "$source_dir/logfile.ini")
for name in "${player_files[@]}"; do
  grep -qxF "$name" <<< "$carried" || { echo "make_medium: Logfile.ini's WexTemp leaves out $name" >&2; exit 1; }
  cp "$bin/$name" "$stage/WexTemp/"
done
# The bin browser, its look server and the look it draws.
cp "$bin/rvx.so" "$bin/binsrv2.so" "$bin/binlook.so" "$stage/WexloImageRoamer/"
cp "$bin/ctlkit2.so" "$bin/pixvert2.so" "$stage/Shared/"
cp "$bin/content/Effects/PushRight.nfx" "$bin/content/Effects/CoverRight.nfx" "$stage/BasicContent/Effects/"
cp "$bin/content/Sounds/Chime44k.wav" "$stage/BasicContent/Sounds/"
cp "$bin/content/Music/Chords48k.wav" "$stage/AdditionalContent/Music/"
cp "$bin/content/Sounds/Knock48k.wav" "$stage/AdditionalContent/Sounds/"
echo "$build_number" > "$stage/time"

medium=$work/medium
mkdir -p "$medium"
"$bin/trnmake" "$source_dir/logfile.ini" "$stage" "$medium"
cp "$source_dir/data.inf" "$medium/Data.inf"
cp "$stage/time" "$medium/time"
cp "$panel" "$medium/Setup.pnl"
cp "$fonts/LiberationSans-Regular.ttf" "$medium/Tt0009m_.ttf"
cp "$fonts/LiberationMono-Regular.ttf" "$medium/tt0010m_.ttf"
# The installer, its clean-up program and the servers it registers, with the layer's library.
cp "$bin/_stager" "$bin/unstager" "$bin/ctlkit2.so" "$bin/pixvert2.so" "$bin/Cursor.so" \
   "$bin/libnorv_platform.so" "$medium/"

# Thirteen billboards of the copy's progress, each the size of the billboard's picture.
pictures=()
for k in $(seq 0 12); do
  picture=$work/billboard$k.bmp
  convert -size 348x287 "gradient:#1a4a6a-#9fe4b0" -fill white -pointsize 28 -gravity center \
          -annotate +0+0 "Fotrix Video Snapshot\n$((k + 1)) of 13" -type TrueColor "BMP3:$picture"
  pictures+=("$picture")
done
"$bin/trnmake" billboards "$medium/Zoraviv" "${pictures[@]}"

rm -rf "$out"
mv "$medium" "$out"
