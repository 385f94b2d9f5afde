#!/usr/bin/env bash
# The installer's full install, by way of its portions page, walked twice on a fresh temporary
# machine (drive C: a fresh folder with the layer's state and the home folder inside it, the
# medium as the CD-ROM drive D:):
# on the headless desktop by `setupdriver`, which saves the page it sees before each press, and
# on a real X server, where `stager_x_walk` starts the real `_stager` and clicks the same buttons
# with xdotool, comparing the screen with those pictures.
#   stager_x_walk.sh headless BIN MEDIUM FOLDER
#   stager_x_walk.sh x BIN MEDIUM FOLDER HEADLESS_FOLDER WALKER
set -euo pipefail
mode=$1 bin=$(cd "$2" && pwd) medium=$(cd "$3" && pwd) folder=$4
rm -rf "$folder/c"
mkdir -p "$folder/c/home"
export NORV_DRIVE_C=$folder/c NORV_ROOT=$folder/c/norv HOME=$folder/c/home
export NORV_DRIVE_D=$medium NORV_DRIVE_TYPE_D=cdrom NORV_AUDIO=null
NORV_DISPLAY=headless NORV_CLOCK=virtual "$bin/norvrestart" > /dev/null
case $mode in
  headless)
    NORV_DISPLAY=headless NORV_CLOCK=virtual "$bin/setupdriver" install 'D:\' --portions --pictures "$folder/pictures" ;;
  x)
    env -u NORV_CLOCK NORV_DISPLAY=sdl "$6" "$bin/_stager" "$medium" "$5/pictures" "$folder/screens" \
        "$folder/c/Program Files/Norv/Fotrix/fotrixp.so" ;;
  *) echo "stager_x_walk.sh: headless or x" >&2; exit 2 ;;
esac
