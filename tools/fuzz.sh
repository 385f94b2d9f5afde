#!/usr/bin/env bash
# Builds the clang fuzzing configuration (every library instrumented for libFuzzer's coverage,
# with AddressSanitizer, UndefinedBehaviorSanitizer and warnings as errors) and runs fuzz targets
# over their seed corpora.
#
#   tools/fuzz.sh [TARGET] [SECONDS]
#
# TARGET is a fuzz target's name (bmp, png, tiff, ... as in fuzz/<name>.cmake) or "all" (the
# default); SECONDS is each target's running time (default 300). NORV_FUZZ_JOBS=N runs N targets
# at once; NORV_FUZZ_BUILD_JOBS=N builds with N jobs (default: one per processor). The seeds in fuzz/corpus/<name>/ are read, never written: inputs that reach new code
# collect in build/fuzz/corpus/<name>/, and every finding (crash, leak, timeout, out of memory)
# lands in build/fuzz/findings/<name>/, to be turned into a seed of fuzz/corpus/<name>/ with its
# fix. Prints each target's edges covered after the seeds and at the end, and the inputs it ran a
# second; exits 1 when anything was found.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
target=${1:-all}
seconds=${2:-300}
jobs=${NORV_FUZZ_JOBS:-1}
build=${NORV_FUZZ_BUILD_DIR:-build/fuzz}

if ! command -v clang++ >/dev/null; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get install -y -q --no-install-recommends clang
fi

if [ "$target" = all ]; then
  targets=$(for f in fuzz/*.cmake; do basename "$f" .cmake; done)
else
  [ -f "fuzz/$target.cmake" ] || { echo "fuzz.sh: no fuzz target \"$target\" (see fuzz/*.cmake)" >&2; exit 1; }
  targets=$target
fi

export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORV_SANITIZE=ON \
  -DNORV_WERROR=ON -DNORV_TESTS=OFF -DNORV_LIBFUZZER=ON > "$build.configure.log" 2>&1 ||
  { tail -20 "$build.configure.log"; exit 1; }
# shellcheck disable=SC2046
cmake --build "$build" -j "${NORV_FUZZ_BUILD_JOBS:-$(nproc)}" --target $(for t in $targets; do echo "fuzz_$t"; done)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export NORV_DISPLAY=headless NORV_AUDIO=null

run_one() {
  local name=$1
  local corpus="$build/corpus/$name" findings="$build/findings/$name" log="$build/logs/$name.log"
  mkdir -p "$corpus" "$findings" "$build/logs"
  NORV_ROOT=$(mktemp -d) "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$name" > "$log" 2>&1 || true
  local seeded final found speed
  seeded=$(grep -m1 -o 'INITED cov: [0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  final=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo "?")
  # The final statistics give the inputs run a second over the whole run.
  speed=$(grep -m1 -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  found=$(find "$findings" -type f | wc -l)
  printf '%-20s edges after seeds %-6s at end %-6s inputs/s %-7s findings %s\n' "$name" "$seeded" "$final" "$speed" \
    "$found"
}

status=0
running=0
for name in $targets; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
done
wait
for name in $targets; do
  if [ -n "$(find "$build/findings/$name" -type f 2>/dev/null)" ]; then
    echo "fuzz.sh: findings for $name in $build/findings/$name (log: $build/logs/$name.log)" >&2
    status=1
  fi
done
exit $status
