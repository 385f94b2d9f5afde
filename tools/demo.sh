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
# Register every in-process server of the program folder, as the installer does.
if [ -x "$build/bin/regsvr32" ]; then
  for server in "$build"/bin/*.so; do
    [ -e "$server" ] || continue
    case "$(basename "$server")" in libnorv_*) continue ;; esac
    if "$build/bin/regsvr32" /s "$server"; then
      echo "Registered $(basename "$server")"
    else
      echo "Could not register $(basename "$server")"
    fi
  done
fi
if [ -x "$build/bin/tellarionplayer" ] && [ -f content/demo/demo.shw ]; then
  exec "$build/bin/tellarionplayer" content/demo/demo.shw
fi
echo "Built into $build/bin:"
ls "$build/bin"
echo "The show player is not built yet; the libraries and tools above are in place."
