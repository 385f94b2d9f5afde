#!/bin/bash
# The player's message on a real X server (run under xvfb-run), beside its headless twin: a show
# whose effect description names an effect that is gone stops at that effect, and the box the
# user reads names the file that could not be opened after the engine's own text. On X the box
# is found by its title, looked at in a screenshot kept in the work folder (box.png), and
# answered with Enter as a user answers it; the player then ends as the headless run does, and
# both logs name the file.
#
# usage: message_x_check.sh BIN_DIR WORK_DIR
set -euo pipefail
bin=$1
work=$2
rm -rf "$work"
mkdir -p "$work/home" "$work/player" "$work/show/Pics" "$work/elsewhere"
export HOME="$work/home" NORV_ROOT="$work/root" NORV_AUDIO=null ASAN_OPTIONS=detect_leaks=0

fail() {
  echo "message_x_check: $*" >&2
  for out in headless.out x.out; do [ -f "$work/$out" ] && cat "$work/$out" >&2; done
  exit 1
}

# The player with this build's engine and picture library, registered as the installer does.
cp "$bin/TellarionPlayer" "$work/player/"
for server in vireo.so pixvert2.so zxr_mmx.so; do
  cp "$bin/$server" "$work/player/"
  NORV_DISPLAY=headless "$bin/regsvr32" /s "$work/player/$server" || fail "cannot register $server"
done

# Two pictures with an effect between them whose description names an effect that is not there.
convert -size 640x480 'xc:#204080' "BMP3:$work/show/Pics/p0.bmp"
convert -size 640x480 'xc:#804020' "BMP3:$work/show/Pics/p1.bmp"
printf 'EffectFilename=Effects\\Gone.nfx\r\nAuxSource1=Pics\\p0.bmp\r\n' > "$work/show/iris.dve"
printf '[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\nType=1\n\n[Object 0]\nDuration=0.5\n%s\n\n' \
  'Filename=Pics\p0.bmp' > "$work/show/gone.tlv"
printf '[Object 1]\nFilename=iris.dve\nType=5\n\n[Object 2]\nDuration=0.5\nFilename=Pics\\p1.bmp\nType=2\n' \
  >> "$work/show/gone.tlv"
# The name is taken from the folder the player was started in, where nothing is.
gone='Unable to open file:  C:'$(printf '%s' "$work/elsewhere/Effects/Gone.nfx" | tr '/' '\\')

# The headless twin: nobody reads the box, which is written to standard error.
status=0
(cd "$work/elsewhere" && NORV_DISPLAY=headless NORV_CLOCK=virtual "$work/player/TellarionPlayer" ../show/gone.tlv) \
  > "$work/headless.out" 2>&1 || status=$?
[ "$status" = 1 ] || fail "the headless player ended with $status, not 1"
grep -qF 'An error occurred in the VIREO.DLL library.' "$work/headless.out" || fail "the headless box lacks its text"
grep -qF "$gone" "$work/headless.out" || fail "the headless box does not name the file"
cp "$work/player/TellarionLog.txt" "$work/headless-log.txt"
rm -f "$work/player/TellarionLog.txt"

# On X: the display test's warning is answered as the person would; then the error box comes.
(cd "$work/elsewhere" && exec env NORV_DISPLAY=sdl "$work/player/TellarionPlayer" ../show/gone.tlv) \
  > "$work/x.out" 2>&1 &
player=$!
box=""
for _ in $(seq 600); do
  kill -0 "$player" 2> /dev/null || break
  box=$(xdotool search --onlyvisible --name '^Tellarion Error' 2> /dev/null | head -n 1 || true)
  [ -n "$box" ] && break
  warning=$(xdotool search --onlyvisible --name '^Tellarion Warning' 2> /dev/null | head -n 1 || true)
  [ -n "$warning" ] && { xdotool windowfocus --sync "$warning" && xdotool key Return; } || true
  sleep 0.2
done
[ -n "$box" ] || { kill "$player" 2> /dev/null || true; fail "no error box came on X"; }
import -window root "$work/box.png" || fail "import failed"
# The box's OK answers Enter; one that came before the box took the focus is given again.
for _ in $(seq 60); do
  kill -0 "$player" 2> /dev/null || break
  if xdotool search --onlyvisible --name '^Tellarion Error' 2> /dev/null | grep -qx "$box"; then
    xdotool windowfocus --sync "$box" && xdotool key Return || true
  fi
  sleep 1
done
if kill -0 "$player" 2> /dev/null; then
  kill "$player"
  fail "the player did not end after Enter on its box"
fi
status=0
wait "$player" || status=$?
[ "$status" = 1 ] || fail "the player on X ended with $status, not 1 as headless"
grep -qF "    $gone" "$work/player/TellarionLog.txt" || fail "the log on X does not name the file"
grep -qF "    $gone" "$work/headless-log.txt" || fail "the headless log does not name the file"
echo "message_x_check: the box named the file on X and headless; the screenshot is $work/box.png"
