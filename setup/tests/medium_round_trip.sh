#!/usr/bin/env bash
# The built medium end to end on a temporary machine: drive C: a fresh folder with the layer's
# state and the home folder inside it, the medium as the CD-ROM drive D:. The driver installs
# from D:\; the install's files, its uninstall entry, its uninstall records (read with olefile)
# and its shortcut (read with lnkinfo) are checked; after a restart the driver removes it all,
# and after two more restarts (the first deletes the installer and runs the clean-up program,
# which schedules its own deletion) the files and the registry equal what they were before the
# install, but for what may stay: keys without values, the system's use counts and the capture
# software's own settings.
#   medium_round_trip.sh BIN MEDIUM
set -euo pipefail
bin=$(cd "$1" && pwd) medium=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c/home"
export NORV_DRIVE_C=$work/c NORV_ROOT=$work/c/norv HOME=$work/c/home
export NORV_DRIVE_D=$medium NORV_DRIVE_TYPE_D=cdrom
export NORV_DISPLAY=headless NORV_CLOCK=virtual NORV_AUDIO=null
fail() { echo "medium_round_trip: $*" >&2; exit 1; }

"$bin/norvrestart" > /dev/null
# What a comparison looks at: the files of drive C: but the layer's registry database and lock
# files, and the registry without the values that may stay.
files() { (cd "$work/c" && find . -type f ! -path './norv/registry*' ! -path './norv/*.lock' | LC_ALL=C sort); }
registry() {
  "$bin/regtool" dump | awk '
    /^\[/ { key = $0; next }
    key ~ /SharedDlls\]$/ || key ~ /FotrixVideoSnapshot/ { next }
    NF { print key " " $0 }' | LC_ALL=C sort
}
files > "$work/files.before"
registry > "$work/registry.before"

"$bin/setupdriver" install 'D:\' > "$work/install.log" || { cat "$work/install.log"; fail "the install did not finish"; }
root="$work/c/Program Files/Norv"
for file in Fotrix/fotrixp.so Wexlo/Tellarion/TellarionPlayer Wexlo/Tellarion/T98Unstager Wexlo/ImageRoamer/rvx.so \
            Wexlo/ImageRoamer/binlook.so Wexlo/Tellarion/T98Unstager.ini Wexlo/Tellarion/SelfOpener.bin \
            Wexlo/Tellarion/packshow Wexlo/ctlkit2.so Fotrix/Uninstaller/_stager Fotrix/Uninstaller/logfile.ini; do
  [ -f "$root/$file" ] || fail "the install left out $file"
done
# The player's install brought every file its list names, the engine among them.
listed=$(tr -d '\r' < "$root/Wexlo/Tellarion/T98Unstager.ini" | sed -n 's/^Filename=//p')
grep -qxF vireo.so <<< "$listed" || fail "the installed player list names no engine"
while read -r name; do
  [ -f "$root/Wexlo/Tellarion/$name" ] || fail "the player's install left out $name"
done <<< "$listed"
# The player came through its own install program, which took it from the temporary folder.
[ ! -e "$root/Wexlo/WexTemp" ] || fail "the player's install left Wexlo/WexTemp behind"
# Each tool's output is read whole before it is searched: under pipefail, grep -q leaving at the
# first match would let the writer die of SIGPIPE and fail a check that passed.
entry=$("$bin/regtool" dump 'HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Fotrix40')
grep -q 'Fotrix Video Snapshot 4.0' <<< "$entry" || fail "no uninstall entry"
records=$(find "$root" -maxdepth 1 -iname 'unins.stg' -print -quit)
[ -n "$records" ] || fail "no uninstall records"
/usr/bin/python3 -c 'import olefile, sys; f = olefile.OleFileIO(sys.argv[1]); sys.exit(0 if f.listdir() else 1)' \
  "$records" || fail "the uninstall records are no compound file with streams"
link=$(find "$work/c" -iname 'Fotrix.lnk' -print -quit)
[ -n "$link" ] || fail "no shortcut to the capture software"
grep -qi 'fotrix' <<< "$(lnkinfo "$link")" || fail "the shortcut names no capture software"
player=$("$bin/regtool" dump 'HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tellarion Player')
grep -qF 'Wexlo\\Tellarion\\T98Unstager.exe' <<< "$player" || fail "no uninstall entry for the player: $player"
shows=$("$bin/regtool" dump 'HKEY_CLASSES_ROOT\ShowFile\shell\open\command')
grep -qF 'Wexlo\\Tellarion\\TellarionPlayer.exe' <<< "$shows" || fail "show files do not open in the player: $shows"
link=$(find "$work/c" -iname 'Tellarion Player.lnk' -print -quit)
[ -n "$link" ] || fail "no shortcut to the player"
grep -qi 'TellarionPlayer' <<< "$(lnkinfo "$link")" || fail "the player's shortcut names no player"

"$bin/norvrestart" > /dev/null
"$bin/setupdriver" uninstall > "$work/uninstall.log" || { cat "$work/uninstall.log"; fail "the removal did not finish"; }
"$bin/norvrestart" > "$work/restart1.log"
"$bin/norvrestart" > "$work/restart2.log"

files > "$work/files.after"
registry > "$work/registry.after"
status=0
diff -u "$work/files.before" "$work/files.after" || status=1
diff -u "$work/registry.before" "$work/registry.after" || status=1
[ $status = 0 ] || { cat "$work/restart1.log" "$work/restart2.log"; fail "the removal left what the install made"; }
echo "medium_round_trip: installed, removed and left nothing behind"
