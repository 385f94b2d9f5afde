#!/usr/bin/env bash
# Runs the README's test command on a fresh Debian 12 (bookworm): debootstraps a minimal system
# into a folder, copies this tree into it (without build output) and runs tools/run-tests.sh
# inside it as root, so that anything the tests take from this machine rather than from the
# install step shows up as a failure. Needs root (debootstrap, chroot, mounts) and the network
# to Debian's package mirror.
#
# Usage: sudo bash tools/fresh-check.sh [FOLDER]   (default /var/tmp/norv-fresh-bookworm)
#   NORV_DEBIAN_MIRROR  the mirror to debootstrap from (default: debootstrap's own)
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

if [ ! -e "$target/etc/debian_version" ]; then
  mkdir -p "$target"
  # shellcheck disable=SC2086  # the mirror is optional
  debootstrap --variant=minbase bookworm "$target" ${NORV_DEBIAN_MIRROR:-}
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

# The tree as a fresh clone would have it: tracked and new files, no build output.
rm -rf "$target/src" && mkdir -p "$target/src"
git -C "$top" ls-files -z --cached --others --exclude-standard |
  (cd "$top" && tar --null -T - -cf - 2> /dev/null) | tar -xf - -C "$target/src"

# A clean environment, as a new root login on that machine would have it.
chroot "$target" /usr/bin/env -i HOME=/root TERM=dumb \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin ${NORV_JOBS:+NORV_JOBS=$NORV_JOBS} \
  /bin/bash -c 'cd /src && bash tools/run-tests.sh "$@"' fresh-check "$@"
