#!/usr/bin/env bash
# Builds the tests with clang's address and undefined-behaviour sanitizers into
# build-asan/ (or $TELVARIN_ASAN_DIR) and runs them all through CTest; the first finding
# ends the test that made it. Extra arguments go to ctest (e.g. -R EmpfangTest -j2).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TELVARIN_ASAN_DIR:-$root/build-asan}"
sanitize="-fsanitize=address,undefined"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DTELVARIN_TESTS=ON -DTELVARIN_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$sanitize -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
ctest --output-on-failure --timeout 900 "$@"
