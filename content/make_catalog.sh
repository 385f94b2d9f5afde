#!/usr/bin/env bash
# The content catalog "Contents.dat": every file of the content tree, relative to its root with
# Windows separators, sorted without regard to case.
# Usage: make_catalog.sh CONTENT_ROOT CATALOG
set -euo pipefail
root=$1
catalog=$2
(cd "$root" && find . -type f ! -name '*.tmp' | sed 's|^\./||; s|/|\\|g' | LC_ALL=C sort -f) > "$catalog.tmp"
mv "$catalog.tmp" "$catalog"
