#!/usr/bin/env bash
# Writes into the registry of $NORV_ROOT what the player's installer writes: where the player
# is, where the content is, and the show files' association. The opener then finds the player,
# and the player finds the content from any current folder, as on an installed suite.
# Usage: register-player.sh PLAYER_FOLDER CONTENT_FOLDER [REGTOOL]
# (REGTOOL: the registry tool, by default the one beside this build's programs in PLAYER_FOLDER)
set -euo pipefail
if [ $# -lt 2 ] || [ ! -d "$1" ] || [ ! -d "$2" ]; then
  echo "usage: register-player.sh PLAYER_FOLDER CONTENT_FOLDER [REGTOOL]" >&2
  exit 1
fi
player_folder=$(cd "$1" && pwd)
content_folder=$(cd "$2" && pwd)
regtool=${3:-$player_folder/regtool}

# Windows text for a host folder: drive C: is the host's root.
windows() { local path=$1; printf 'C:%s' "${path//\//\\}"; }

player="$(windows "$player_folder")\\TellarionPlayer.exe"
suite='HKEY_LOCAL_MACHINE\SOFTWARE\Norv\Wexlo'
"$regtool" set "$suite" TellarionPlayer sz "$player"
"$regtool" set "$suite" Tellarion sz "$player"
"$regtool" set "$suite" Content sz "$(windows "$content_folder")"
"$regtool" set 'HKEY_CLASSES_ROOT\.tlv' @ sz ShowFile
"$regtool" set 'HKEY_CLASSES_ROOT\ShowFile' @ sz 'Tellarion Show File'
"$regtool" set 'HKEY_CLASSES_ROOT\ShowFile\DefaultIcon' @ sz "$player,0"
"$regtool" set 'HKEY_CLASSES_ROOT\ShowFile\shell\open\command' @ sz "$player %1"
