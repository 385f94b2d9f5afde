#!/usr/bin/env bash
# Installs the packages, builds the suite and runs its main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-packages.sh
export CCACHE_BASEDIR="$(pwd)"
export CCACHE_NOHASHDIR=1
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORV_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
if [ -x "$build/bin/tellarionplayer" ] && [ -f content/demo/demo.shw ]; then
  exec "$build/bin/tellarionplayer" content/demo/demo.shw
fi
echo "Built into $build/bin:"
ls "$build/bin"
echo "The show player is not built yet; the libraries and tools above are in place."
