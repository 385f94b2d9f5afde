#!/bin/bash
# The opener's dialog on a real X server (run under xvfb-run): a package made by the packager is
# started without arguments as a user would start it, its dialog is answered with xdotool (Enter,
# which presses the dialog's OK button), and the show must land in the content drive's unpack
# folder with the player started on it.
#
# usage: opener_x_check.sh BIN_DIR WORK_DIR
set -euo pipefail
bin=$1
work=$2
rm -rf "$work"
mkdir -p "$work/home" "$work/q" "$work/show" "$work/player"
export HOME="$work/home" NORV_AUDIO=null

fail() {
  echo "opener_x_check: $*" >&2
  [ -f "$work/opener.out" ] && cat "$work/opener.out" >&2
  exit 1
}

# A show of one picture, packed by the packager with the opener at its head.
{
  printf 'P6\n32 24\n255\n'
  head -c $((32 * 24 * 3)) /dev/zero | tr '\0' '\200'
} > "$work/show/a.ppm"
cjpeg -quality 50 -outfile "$work/show/a.jpg" "$work/show/a.ppm"
printf '[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\nType=1\n\n[Object 0]\nFilename=a.jpg\nType=2\n' \
  > "$work/show/Trip.tlv"
NORV_ROOT="$work/packer-root" NORV_DISPLAY=headless "$bin/packshow" "$work/show/Trip.tlv" "$work/Trip.exe" \
  > "$work/packshow.out" 2>&1 || { cat "$work/packshow.out" >&2; fail "packshow failed"; }
chmod u+x "$work/Trip.exe"

# The machine: the content folder on drive Q: and a player whose starts are only recorded.
export NORV_ROOT="$work/root" NORV_DRIVE_Q="$work/q" NORV_PROCESS_LOG="$work/starts.log"
printf '#!/bin/sh\n' > "$work/player/TellarionPlayer"
chmod u+x "$work/player/TellarionPlayer"
NORV_DISPLAY=headless "$bin/regtool" set 'HKLM\SOFTWARE\Norv\Wexlo' Content sz 'Q:\Norv\Content'
NORV_DISPLAY=headless "$bin/regtool" set 'HKLM\SOFTWARE\Norv\Wexlo' TellarionPlayer sz \
  "$work/player/TellarionPlayer.exe"

NORV_DISPLAY=sdl ASAN_OPTIONS=detect_leaks=0 "$work/Trip.exe" > "$work/opener.out" 2>&1 &
opener=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name "Tellarion Show Unpackager" | head -n 1) ||
  fail "the dialog did not appear"
# No window manager hands out the focus under Xvfb: give it to the dialog, then press Enter. An
# Enter that came before the dialog took the focus in is lost: while the dialog is still there a
# while later, it is given the focus and Enter again (within a busy machine's patience, two minutes).
enter_at=-50
for tick in $(seq 1200); do
  kill -0 "$opener" 2> /dev/null || break
  if [ $((tick - enter_at)) -ge 50 ]; then
    xdotool search --onlyvisible --name "Tellarion Show Unpackager" 2> /dev/null | grep -qx "$window" || { sleep 0.1; continue; }
    xdotool windowfocus --sync "$window" && xdotool key Return
    enter_at=$tick
  fi
  sleep 0.1
done
if kill -0 "$opener" 2> /dev/null; then
  kill "$opener"
  fail "the opener did not end after Enter"
fi
wait "$opener" || fail "the opener ended with $?"

unpacked="$work/q/Norv/Content/Shows/Unpackaged/Trip"
[ -f "$unpacked/Trip.tlv" ] || fail "no unpacked show in $unpacked"
[ -f "$unpacked/Pictures/a.jpg" ] || fail "no unpacked picture"
expected="$work/player/TellarionPlayer	Q:\\\\Norv\\\\Content\\\\Shows\\\\Unpackaged\\\\Trip\\\\Trip.tlv"
grep -qxF "$expected" "$work/starts.log" 2> /dev/null ||
  fail "the player was not started with the show: $(cat "$work/starts.log" 2> /dev/null)"
echo "opener_x_check: unpacked through the dialog and started the player"
