#!/usr/bin/env bash
# Installs the packages, builds everything with AddressSanitizer, UndefinedBehaviorSanitizer and
# warnings as errors, and runs every test (unit tests, interop tests, fuzz corpora).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
bash tools/install-packages.sh

export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
build=${NORV_BUILD_DIR:-build/test}
jobs=${NORV_JOBS:-$(nproc)}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORV_SANITIZE=ON -DNORV_WERROR=ON
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"

# The threaded tests once more under ThreadSanitizer, in a build of their own (ThreadSanitizer
# cannot share a build with AddressSanitizer).
tsan=${NORV_TSAN_BUILD_DIR:-build/tsan}
tsan_targets=(vireo_audio_render_thread_test vireo_audio_mixer_test vireo_audio_device_faults_test
              ctlkit_shared_look_test ctlkit_text_renderer_threads_test tellarion_reports_test
              tellarion_show_document_test tellarion_show_player_test tellarion_show_playback_test
              tellarion_engine_client_test tools_packshow_test ctlkit_control_destroy_test
              platform_user_send_timeout_test ctlkit_panel_hide_threads_test)
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORV_TSAN=ON -DNORV_WERROR=ON
cmake --build "$tsan" -j "$jobs" --target "${tsan_targets[@]}"
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1} \
  ctest --test-dir "$tsan" --output-on-failure -j "$jobs" \
  -R '^(AudioDriver|Mixer|StalledDevice|FaultyDevice|SharedLook|TextRendererThreads|ReportsTest|ShowDocumentTest|ShowPlayerTest|ShowPlaybackTest|StepThroughTest|ShowThreadTest|EngineLibrary|PackagerTest|ControlDestroy|UserSendTimeout|PanelHideThreads)\.'
