#!/usr/bin/env bash
# The player list of the program folder BIN names files that are there, and names every library
# of the program folder that a listed program or library needs to load: a machine that gets only
# the listed files can start the player and its engine.
#   player_list_check.sh BIN
set -euo pipefail
bin=$(cd "$1" && pwd)
list=$bin/T98Unstager.ini
fail() { echo "player_list_check: $*" >&2; exit 1; }
[ -f "$list" ] || fail "no player list in $bin"
mapfile -t listed < <(tr -d '\r' < "$list" | sed -n 's/^Filename=//p')
[ ${#listed[@]} -gt 0 ] || fail "the player list names no file"
for name in "${listed[@]}"; do
  [ -f "$bin/$name" ] || fail "the player list names $name, which the program folder does not hold"
done
for required in TellarionPlayer T98Unstager T98Unstager.ini vireo.so pixvert2.so; do
  printf '%s\n' "${listed[@]}" | grep -qxF "$required" || fail "the player list leaves out $required"
done
for name in "${listed[@]}"; do
  case $name in *.ini) continue ;; esac
  needed=$(readelf -d "$bin/$name" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  for library in $needed; do
    [ -f "$bin/$library" ] || continue
    printf '%s\n' "${listed[@]}" | grep -qxF "$library" || fail "$name needs $library, which the player list leaves out"
  done
done
echo "player_list_check: ${#listed[@]} files, each present, nothing they load left out"
