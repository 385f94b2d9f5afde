#!/usr/bin/env bash
# Runs the README's two commands on a fresh Debian 12 (bookworm): debootstraps a minimal system
# into a folder, copies this tree into it (without build output) and runs, as root inside it,
# tools/demo.sh (which must install none of tools/test-packages.txt and play the demo show) and
# then tools/run-tests.sh, so that anything the programs or the tests take from this machine
# rather than from the install step shows up as a failure. Needs root (debootstrap, chroot,
# mounts) and the network to Debian's package mirror.
#
# Usage: sudo bash tools/fresh-check.sh [FOLDER]   (default /var/tmp/norv-fresh-bookworm)
#   NORV_DEBIAN_MIRROR  the Debian mirror to install from (default: the one this machine's own apt
#                       sources name for bookworm, else deb.debian.org); the system inside gets
#                       bookworm, bookworm-updates and bookworm-security from it, as a new machine does
#   NORV_FRESH_CCACHE   a compiler cache folder to lend the system inside (default: none, so that
#                       everything is compiled cold, as on a new machine)
#   NORV_FRESH_KEEP=1   keep the system folder for another run (the packages then stay installed;
#                       remove the folder for a truly fresh check)
#   NORV_JOBS           build and test jobs inside (default: all processors)
# Further arguments after FOLDER go to ctest through tools/run-tests.sh.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
target=$(realpath -m "${1:-/var/tmp/norv-fresh-bookworm}")
shift || true
[ "$(id -u)" -eq 0 ] || { echo "fresh-check: run as root (debootstrap and chroot need it)" >&2; exit 2; }

if ! command -v debootstrap > /dev/null; then
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
fi

# The first URI of this machine's apt sources that serves SUITE (one-line .list files and deb822
# .sources files alike); empty when none does.
apt_source_for() {
  local suite=$1
  {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2> /dev/null |
      awk -v suite="$suite" '$1 == "deb" { i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                                           if ($(i + 1) == suite) print $i }'
    for file in /etc/apt/sources.list.d/*.sources; do
      [ -f "$file" ] || continue
      awk -v suite="$suite" 'BEGIN { RS = ""; FS = "\n" }
        { uris = ""; suites = ""; enabled = 1
          for (i = 1; i <= NF; i++) {
            if ($i ~ /^URIs:/) { uris = $i; sub(/^URIs:[ \t]*/, "", uris) }
            if ($i ~ /^Suites:/) { suites = " " $i " "; sub(/^ Suites:/, " ", suites) }
            if ($i ~ /^Enabled:[ \t]*no/) enabled = 0 }
          if (enabled && index(suites, " " suite " ")) { split(uris, u, /[ \t]+/); print u[1] } }' "$file"
    done
  } | head -n 1
}
mirror=${NORV_DEBIAN_MIRROR:-$(apt_source_for bookworm)}
mirror=${mirror:-http://deb.debian.org/debian}
security=$(apt_source_for bookworm-security)
security=${security:-http://deb.debian.org/debian-security}
echo "fresh-check: installing from $mirror (security updates from $security)"

fresh_system=0  # a system kept from an earlier run (NORV_FRESH_KEEP) has the test packages already
if [ ! -e "$target/etc/debian_version" ]; then
  fresh_system=1
  mkdir -p "$target"
  debootstrap --variant=minbase bookworm "$target" "$mirror"
  printf 'deb %s bookworm main\ndeb %s bookworm-updates main\ndeb %s bookworm-security main\n' \
    "$mirror" "$mirror" "$security" > "$target/etc/apt/sources.list"
fi

mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2> /dev/null || true; done
  if [ "${NORV_FRESH_KEEP:-}" != 1 ]; then rm -rf --one-file-system "$target"; fi
}
trap cleanup EXIT
mount_in() {  # mount_in TYPE-OR-BIND SOURCE WHERE
  mkdir -p "$target$3"
  if [ "$1" = bind ]; then
    mount --rbind "$2" "$target$3"
    mount --make-rslave "$target$3"  # nothing done under it reaches the machine's own mounts
  else
    mount -t "$1" "$2" "$target$3"
  fi
  mounted+=("$target$3")
}
mount_in proc proc /proc
mount_in sysfs sys /sys
mount_in bind /dev /dev
cp /etc/resolv.conf "$target/etc/resolv.conf"
cache_env=()
if [ -n "${NORV_FRESH_CCACHE:-}" ]; then
  mkdir -p "$NORV_FRESH_CCACHE"
  mount_in bind "$(realpath "$NORV_FRESH_CCACHE")" /var/cache/norv-ccache
  cache_env=(CCACHE_DIR=/var/cache/norv-ccache)
fi

# The tree as a fresh clone would have it: tracked and new files, no build output.
rm -rf "$target/src" && mkdir -p "$target/src"
git -C "$top" ls-files -z --cached --others --exclude-standard |
  (cd "$top" && tar --null -T - -cf - 2> /dev/null) | tar -xf - -C "$target/src"

# A clean environment, as a new root login on that machine would have it.
chroot "$target" /usr/bin/env -i HOME=/root TERM=dumb \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin ${NORV_JOBS:+NORV_JOBS=$NORV_JOBS} \
  "${cache_env[@]}" \
  FRESH_SYSTEM=$fresh_system /bin/bash -c '
    set -e
    cd /src
    bash tools/demo.sh
    installed=""
    if [ "$FRESH_SYSTEM" = 1 ]; then
      installed=$(grep -v "^#" tools/test-packages.txt | grep -v "^$" | while read -r p; do
        dpkg-query -W -f="\${Status}" "$p" 2>/dev/null | grep -q "install ok installed" && echo "$p"; done || true)
    fi
    if [ -n "$installed" ]; then
      echo "fresh-check: the demo installed test-only packages:" $installed >&2
      exit 1
    fi
    bash tools/run-tests.sh "$@"' fresh-check "$@"
