#!/usr/bin/env bash
# Installs the Debian packages listed in the given lists (default: tools/packages.txt), as root or
# through sudo; only the missing ones, and nothing when none is missing.
# usage: bash tools/install-packages.sh [LIST...]
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || set -- tools/packages.txt
mapfile -t packages < <(cat "$@" | grep -v '^#' | grep -v '^$')
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
$sudo_cmd apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
