#!/usr/bin/env bash
# The drive page's popup chooses where the install goes: on a temporary machine with two fixed
# drives, C: and E:, and the medium as the CD-ROM drive D:, the driver opens the popup by the
# drive field, takes E: with the keys, and the capture software lands on E: and nothing on C:.
#   medium_drive_choice.sh BIN MEDIUM
set -euo pipefail
bin=$(cd "$1" && pwd) medium=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c/home" "$work/e"
export NORV_DRIVE_C=$work/c NORV_ROOT=$work/c/norv HOME=$work/c/home NORV_DRIVE_E=$work/e
export NORV_DRIVE_D=$medium NORV_DRIVE_TYPE_D=cdrom
export NORV_DISPLAY=headless NORV_CLOCK=virtual NORV_AUDIO=null
fail() { echo "medium_drive_choice: $*" >&2; exit 1; }

"$bin/norvrestart" > /dev/null
"$bin/setupdriver" install 'D:\' --drive E > "$work/install.log" || { cat "$work/install.log"; fail "the install did not finish"; }
[ -f "$work/e/Program Files/Norv/Fotrix/fotrixp.so" ] || { cat "$work/install.log"; fail "nothing was installed on E:"; }
[ ! -e "$work/c/Program Files" ] || fail "the install went to C: as well"
echo "medium_drive_choice: installed on the drive chosen in the popup"
