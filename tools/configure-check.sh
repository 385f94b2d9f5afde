#!/usr/bin/env bash
# Configures every build configuration that the README and tools/ use, each in a folder of its own
# under build/configure/, without building, so that a CMake error in any one of them (a target that
# exists only where tests are built, a package found in one configuration only) shows at once:
#   tests-off  tools/demo.sh, the main job (-DNORV_TESTS=OFF)
#   sanitize   tools/run-tests.sh (AddressSanitizer, UndefinedBehaviorSanitizer, warnings as errors)
#   tsan       tools/run-tests.sh's second build (ThreadSanitizer)
#   release    the benchmarks' build (Release, warnings as errors)
#   fuzz       tools/fuzz.sh (clang with libFuzzer; clang is installed when missing, as fuzz.sh does)
# Prints each configuration with its time and exits 1 when any fails, after trying all of them.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
out=build/configure

if ! command -v clang++ > /dev/null; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends clang > /dev/null
fi

declare -A flags=(
  [tests-off]="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORV_TESTS=OFF"
  [sanitize]="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORV_SANITIZE=ON -DNORV_WERROR=ON"
  [tsan]="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORV_TSAN=ON -DNORV_WERROR=ON"
  [release]="-DCMAKE_BUILD_TYPE=Release -DNORV_WERROR=ON"
  [fuzz]="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORV_SANITIZE=ON -DNORV_WERROR=ON -DNORV_TESTS=OFF -DNORV_LIBFUZZER=ON"
)
failed=()
for name in tests-off sanitize tsan release fuzz; do
  folder="$out/$name"
  rm -rf "$folder"
  mkdir -p "$folder"
  start=$(date +%s%N)
  compilers=()
  [ "$name" = fuzz ] && compilers=(env CC=clang CXX=clang++)
  # shellcheck disable=SC2086  # the flags are words
  if "${compilers[@]}" cmake -S "$top" -B "$folder" -G Ninja ${flags[$name]} > "$folder.log" 2>&1; then
    result=ok
  else
    result=FAILED
    failed+=("$name")
  fi
  printf '%-10s %-6s %5d ms  (%s)\n' "$name" "$result" $((($(date +%s%N) - start) / 1000000)) "${flags[$name]}"
  [ "$result" = ok ] || grep -A4 'CMake Error' "$folder.log" | head -40
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "configure-check: these configurations do not configure: ${failed[*]} (logs in $out/)" >&2
  exit 1
fi
