#!/usr/bin/env bash
# A show sent to a machine without the suite: packed with the player by packshow, then opened on a
# fresh machine (its own drive C: and layer state, nothing of the suite registered or installed)
# from a downloads folder that holds the package alone. The opener unpacks the show, installs the
# player into the default player folder and starts it without waiting; the player plays the show
# to its end headless on the virtual clock, its frames and sound captured. The check waits for the
# player's own end (its process gone and its log's last word), then checks what was installed,
# what was played and that nothing was left behind.
# The sender's packshow is the program folder BIN's, or, given the install medium MEDIUM, the one
# the suite installed from it on the sender's own machine, which packs the player the suite
# installed beside it.
#   package_road_check.sh BIN WORK [MEDIUM]
set -euo pipefail
bin=$(cd "$1" && pwd)
work=$2
medium=${3:+$(cd "$3" && pwd)}
fail() {
  echo "package_road_check: $*" >&2
  for file in "$work"/*.out "$work"/sender/*.out "$player_folder/TellarionLog.txt"; do
    [ -f "$file" ] && { echo "--- $file" >&2; cat "$file" >&2; }
  done
  exit 1
}
for tool in convert sox; do
  command -v "$tool" > /dev/null || { echo "package_road_check: $tool is missing"; exit 77; }
done
rm -rf "$work"
mkdir -p "$work/show" "$work/c/home/Downloads" "$work/c/temp" "$work/frames"
player_folder="$work/c/Program Files/Norv/Wexlo/Tellarion"

# The sender: a show of one picture over a sound, packed with the player.
convert -size 64x48 xc:red "$work/show/red.jpg"
sox -n -r 22050 -b 16 -c 1 "$work/show/tone.wav" synth 1 sine 440 vol 0.3
printf '[File ID]\r\nType=Tellarion\r\nVersion=1.1\r\n\r\n[Show Object]\r\nSoundFilename=tone.wav\r\nType=1\r\n\r\n[Object 0]\r\nDuration=1.000000\r\nDurationEnable=true\r\nFilename=red.jpg\r\nType=2\r\n' \
  > "$work/show/Trip.tlv"
if [ -z "$medium" ]; then
  NORV_ROOT="$work/sender" NORV_DISPLAY=headless NORV_AUDIO=null \
    "$bin/packshow" "$work/show/Trip.tlv" "$work/c/home/Downloads/Trip.exe" --player > "$work/packshow.out" 2>&1 ||
    fail "packshow failed"
else
  # The sender's machine, with the suite installed from the medium in its CD-ROM drive D: onto
  # its fixed drive E: (C: stays the host's root, where packshow's paths from the command line
  # are).
  sender=$work/sender
  installed="$sender/e/Program Files/Norv/Wexlo/Tellarion"
  mkdir -p "$sender/home" "$sender/e"
  on_sender() {
    NORV_ROOT="$sender/norv" HOME="$sender/home" NORV_DRIVE_E="$sender/e" NORV_DRIVE_D="$medium" \
      NORV_DRIVE_TYPE_D=cdrom NORV_DISPLAY=headless NORV_CLOCK=virtual NORV_AUDIO=null "$@"
  }
  on_sender "$bin/norvrestart" > /dev/null
  on_sender "$bin/setupdriver" install 'D:\' --drive E > "$sender/install.out" 2>&1 || fail "the suite was not installed"
  on_sender "$installed/packshow" "$work/show/Trip.tlv" "$work/c/home/Downloads/Trip.exe" --player \
    > "$work/packshow.out" 2>&1 || fail "the installed packshow failed"
  # The player packed is the one installed: its archive was made in the installed program folder.
  [ -f "$installed/Player.dat" ] || fail "no player archive in the installed program folder"
  # Removed again, the suite takes the archive with it.
  on_sender "$bin/norvrestart" > /dev/null
  on_sender "$bin/setupdriver" uninstall > "$sender/uninstall.out" 2>&1 || fail "the suite was not removed"
  on_sender "$bin/norvrestart" > /dev/null
  on_sender "$bin/norvrestart" > /dev/null
  [ ! -e "$installed" ] || fail "the removed suite left $(ls -A "$installed")"
fi
grep -q "no player" "$work/packshow.out" && fail "the package holds no player"

# The recipient's machine: nothing but the downloaded package, which its user starts.
export NORV_DRIVE_C="$work/c" NORV_ROOT="$work/c/norv" HOME="$work/c/home"
chmod u+x "$work/c/home/Downloads/Trip.exe"
unpacked="$work/c/Norv/Content/Shows/Unpackaged/Trip"
(cd "$work/c/home/Downloads" &&
  NORV_DISPLAY=headless NORV_CLOCK=virtual NORV_CAPTURE="$work/frames" NORV_AUDIO="file:$work/sound.wav" \
    ./Trip.exe --unpack 'C:\home\Downloads\Trip.exe' --to 'C:\Norv\Content\Shows\Unpackaged\Trip' \
    --temp 'C:\temp') > "$work/opener.out" 2>&1 || fail "the opener failed"

# The player runs on after the opener: wait (a busy machine's patience, ten minutes) until no
# process runs the installed player and its log has said how the play ended.
player="$player_folder/TellarionPlayer"
running() {
  local exe
  for exe in /proc/[0-9]*/exe; do
    [ "$(readlink "$exe" 2> /dev/null)" = "$player" ] && return 0
  done
  return 1
}
ended() { grep -qE '^TellarionPlayer: (played|.* could not be played|the engine could not be started)' \
  "$player_folder/TellarionLog.txt" 2> /dev/null; }
for _ in $(seq 6000); do
  if ! running && ended; then break; fi
  sleep 0.1
done
running && fail "the player did not end"
ended || fail "the player left no word of the play in its log"

# Installed: every file the list names, the programs startable, the show files' command.
[ -f "$player_folder/T98Unstager.ini" ] || fail "the player list was not installed"
while read -r name; do
  [ -f "$player_folder/$name" ] || fail "the install left out $name"
done < <(tr -d '\r' < "$player_folder/T98Unstager.ini" | sed -n 's/^Filename=//p')
[ -x "$player" ] || fail "the installed player cannot be started"
# The engine's picture server is found through the registry (the player starts in the downloads
# folder): the install registered it from the player's folder.
"$bin/regtool" dump 'HKEY_CLASSES_ROOT\CLSID' 2> /dev/null | grep -iF 'Tellarion\\pixvert2.so' > /dev/null ||
  fail "the picture server is not registered from the player's folder"
"$bin/regtool" dump 'HKEY_CLASSES_ROOT\ShowFile' 2> /dev/null | grep -F 'TellarionPlayer.exe' > /dev/null ||
  fail "the show files do not open with the player"

# Played to its end: its one picture and its sound.
grep -qF 'TellarionPlayer: played C:\Norv\Content\Shows\Unpackaged\Trip\Trip.tlv (1 items), result 00000000' \
  "$player_folder/TellarionLog.txt" || fail "the show was not played to its end"
frames=$(find "$work/frames" -name '*.png' | wc -l)
[ "$frames" -gt 0 ] || fail "no frame was presented"
[ "$(stat -c %s "$work/sound.wav" 2> /dev/null || echo 0)" -gt 44 ] || fail "no sound was played"
loudest=$(sox "$work/sound.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }')
awk -v loudest="${loudest:-0}" 'BEGIN { exit !(loudest > 0.05) }' || fail "the sound played was silent"
red=0
for frame in "$work"/frames/*.png; do
  [ "$(convert "$frame" -format '%[fx:mean.r>0.9&&mean.g<0.1]' info: 2> /dev/null)" = 1 ] && red=$((red + 1))
done
[ "$red" -gt 0 ] || fail "the picture was never on screen"

# Nothing left behind: the installer's files are gone from the temporary folder, and the
# downloads folder holds the package alone.
[ -z "$(ls -A "$work/c/temp")" ] || fail "left in the temporary folder: $(ls -A "$work/c/temp")"
[ "$(ls -A "$work/c/home/Downloads")" = Trip.exe ] || fail "left in the downloads folder: $(ls -A "$work/c/home/Downloads")"
[ -f "$unpacked/Trip.tlv" ] || fail "no unpacked show"
echo "package_road_check: installed the player, played the show ($frames frames, $red with the picture)"
