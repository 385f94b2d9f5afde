#!/usr/bin/env bash
# Installs the packages (the build's and the tests' own), builds everything with AddressSanitizer,
# UndefinedBehaviorSanitizer and warnings as errors, runs every test (unit tests, interop tests,
# fuzz corpora), then the threaded tests under ThreadSanitizer, and ends with the ten slowest tests.
#
# It must stay quick on a 2-core machine (under 45 minutes with NORV_JOBS=2 on a warm ccache) and
# pass while other work keeps every core busy. Habits that keep it so:
# - Every gtest case is a process of its own: a sweep over a library (every effect, every format,
#   every hostile file) runs in one test process (or through the driver only for the cases whose
#   path through it differs), sharing its fixtures, rather than one program start per item.
# - Waits run on the virtual clock (NORV_CLOCK=virtual) wherever the real one is not the point.
#   A test on the real clock, or one that waits for another process or the X server, waits for
#   what it needs (an event, a file, a window, a picture on the screen) with a generous bound,
#   never for a fixed time, and never holds wall-clock time to a tight bound; speed belongs in
#   bench/.
# - The list at the end shows where the time goes; a new test near its top wants a look.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
bash tools/install-packages.sh tools/packages.txt tools/test-packages.txt

export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
build=${NORV_BUILD_DIR:-build/test}
jobs=${NORV_JOBS:-$(nproc)}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORV_SANITIZE=ON -DNORV_WERROR=ON
cmake --build "$build" -j "$jobs"

# intercept_tls_get_addr=0: the runtime's guess at the extent of a thread-local block of a
# library opened at run time can be wrong and crash the leak checker at exit (the programs the
# tests run get it here; the test binaries build it in).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# A failure's output scrolls far up a long log, and a log is often read from its end: the end of
# each failed test's output is printed once more after the run, before its status ends the script.
failures_again() {
  local log="$1/Testing/Temporary/LastTest.log" failed="$1/Testing/Temporary/LastTestsFailed.log"
  [ -s "$failed" ] && [ -f "$log" ] || return 0
  cut -d: -f2- "$failed" | while read -r name; do
    printf '\n--- the end of the output of %s\n' "$name"
    awk -v name="$name" '$0 ~ /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); inside = ($0 == name); next }
                         inside && /^<end of output>$/ { inside = 0 }
                         inside' "$log" | tail -n 40
  done
}
status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" || status=$?
if [ "$status" -ne 0 ]; then failures_again "$build"; exit "$status"; fi

# The threaded tests once more under ThreadSanitizer, in a build of their own (ThreadSanitizer
# cannot share a build with AddressSanitizer).
tsan=${NORV_TSAN_BUILD_DIR:-build/tsan}
tsan_targets=()
tsan_tests=()
for list in tools/tsan/*.txt; do
  while read -r kind name || [ -n "$kind" ]; do
    case "$kind" in
      target) tsan_targets+=("$name") ;;
      tests) tsan_tests+=("$name") ;;
      ''|'#'*) ;;
      *) echo "$list: unknown line '$kind $name'" >&2; exit 1 ;;
    esac
  done <"$list"
done
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORV_TSAN=ON -DNORV_WERROR=ON
cmake --build "$tsan" -j "$jobs" --target "${tsan_targets[@]}"
tsan_pattern=$(IFS='|'; echo "^(${tsan_tests[*]})\\.")
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1} \
  ctest --test-dir "$tsan" --output-on-failure -j "$jobs" -R "$tsan_pattern" || status=$?
if [ "$status" -ne 0 ]; then failures_again "$tsan"; exit "$status"; fi

# The ten slowest tests of both runs, from ctest's own log of each (every stage reads its whole
# input, so that no stage ends the pipeline early).
echo "The ten slowest tests (seconds):"
for log in "$build/Testing/Temporary/LastTest.log" "$tsan/Testing/Temporary/LastTest.log"; do
  [ -f "$log" ] || continue
  label=$([ "$log" = "$tsan/Testing/Temporary/LastTest.log" ] && echo " (ThreadSanitizer)" || true)
  awk -v label="$label" '/^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); name = $0 }
                         /^Test time = / { printf "%s\t%s%s\n", $4, name, label }' "$log"
done | sort -rn | awk -F'\t' 'NR <= 10 { printf "%8.1f  %s\n", $1, $2 }'
