#!/usr/bin/env bash
# Builds the tests with clang's address and undefined-behaviour sanitizers into
# build-asan/ (or $TELVARIN_ASAN_DIR) and runs them all through CTest; the first finding
# ends the test that made it. With --threads first: ThreadSanitizer instead, into build-tsan/
# (or $TELVARIN_TSAN_DIR), building and running only the tests that run more than one thread
# (the driver's reading thread with the simulator, a replay, Qt's virtual CAN bus and the live
# recording on it; the send list's tick and sending threads), with the suppressions of
# scripts/tsan.supp for what Qt and GLib do inside. Extra arguments go to ctest (e.g. -j2).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${1:-}" = --threads ]; then
  shift
  build="${TELVARIN_TSAN_DIR:-$root/build-tsan}"
  sanitize="-fsanitize=thread"
  flags="$sanitize -O1 -fno-omit-frame-pointer"
  targets=(--target test_driver test_replay test_recording_window test_senden test_mainform)
  # Not the tests that start a peer process: this ThreadSanitizer (clang 14) fails in the fork.
  tests=(-R '^(CanDriver|SimulatorDriver|ReceptionQueue|ReadingThread|ReplayDeviceTest|RecordingWindowTest|RecordingOpenTest|PlaybackBarTest|ConnectionTest|SendenTest|SendenBusTest|SendingThreadTest)\.|^Modes/SendingThreadTest\.|^VirtualBus\.ADeviceOnTheReadingThread'
         -E 'IndependentListener')
  export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=$root/scripts/tsan.supp}"
else
  build="${TELVARIN_ASAN_DIR:-$root/build-asan}"
  sanitize="-fsanitize=address,undefined"
  flags="$sanitize -fno-sanitize-recover=all -fno-omit-frame-pointer"
  targets=()
  tests=()
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DTELVARIN_TESTS=ON -DTELVARIN_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
cd "$build"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --timeout 900 "${tests[@]}" "$@"
