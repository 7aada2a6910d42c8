#!/usr/bin/env bash
# Sets up, builds everything (program, stand-in data, tests, benchmarks) and
# runs every test; then builds and runs the tests once more under
# AddressSanitizer and UndefinedBehaviorSanitizer. Exits non-zero on any failure.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/setup.sh

jobs=$(nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 4)
failed=0

# build_and_test FOLDER TIMEOUT CMAKE_ARGS...: a build failure ends the script;
# failing tests are remembered so the sanitizer pass still runs.
build_and_test() {
  local folder=$1 timeout=$2
  shift 2
  echo "== $folder: configure and build"
  cmake -S "$top" -B "$top/$folder" "$@" >/dev/null
  cmake --build "$top/$folder" -j "$jobs"
  echo "== $folder: tests"
  if ! ctest --test-dir "$top/$folder" --output-on-failure -j "$jobs" --timeout "$timeout"; then
    failed=1
  fi
}

# The benchmarks are built here, so they keep compiling, but not run: their
# timings mean nothing on a shared CI machine.
build_and_test build 300 -DCMAKE_BUILD_TYPE=Release

# ONNX Runtime comes prebuilt, without sanitizer instrumentation; the
# program's own code and the tests are instrumented.
build_and_test build-sanitize 900 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_SANITIZE=ON \
  -DCORVANE_BENCHMARKS=OFF

if [ "$failed" -ne 0 ]; then
  echo "Some tests failed." >&2
  exit 1
fi
echo "All tests passed."
