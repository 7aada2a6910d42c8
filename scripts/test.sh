#!/usr/bin/env bash
# Sets up, builds everything (program, stand-in data, tests, benchmarks) with
# g++ and runs every test; then builds and runs the tests once more with clang
# under AddressSanitizer and UndefinedBehaviorSanitizer, and runs each fuzz
# target briefly. Exits non-zero on any failure.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/setup.sh

jobs=$(nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 4)
failed=0

# build_and_test FOLDER TIMEOUT COMPILER CMAKE_ARGS...: a build failure ends
# the script; failing tests are remembered so the sanitizer pass still runs.
# Each pass names its compiler, so CXX in the environment changes neither.
build_and_test() {
  local folder=$1 timeout=$2 compiler cached
  compiler=$(command -v "$3") || { echo "$3 not found" >&2; exit 1; }
  shift 3
  # A folder set up with another compiler starts afresh: on a switch CMake
  # drops the cache and configures once without the options given.
  if [ -f "$top/$folder/CMakeCache.txt" ]; then
    cached=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$top/$folder/CMakeCache.txt")
    if [ "$(command -v "$cached" || true)" != "$compiler" ]; then
      rm -rf "$top/$folder/CMakeCache.txt" "$top/$folder/CMakeFiles"
    fi
  fi
  echo "== $folder: configure and build"
  cmake -S "$top" -B "$top/$folder" -DCMAKE_CXX_COMPILER="$compiler" "$@" >/dev/null
  cmake --build "$top/$folder" -j "$jobs"
  echo "== $folder: tests"
  if ! ctest --test-dir "$top/$folder" --output-on-failure -j "$jobs" --timeout "$timeout"; then
    failed=1
  fi
}

# The benchmarks are built here, so they keep compiling, but not run: their
# timings mean nothing on a shared CI machine.
build_and_test build 300 g++ -DCMAKE_BUILD_TYPE=Release

# ONNX Runtime comes prebuilt, without sanitizer instrumentation; the
# program's own code and the tests are instrumented. Built with clang, the
# compiler macOS has, so both compilers are proven; LLVM's clang also brings
# libFuzzer for the fuzz targets, which Apple's does not.
fuzz=ON
if clang++ --version 2>/dev/null | grep -q '^Apple clang'; then
  fuzz=OFF
  echo "Apple's clang has no libFuzzer: the fuzz targets are not built." >&2
fi
build_and_test build-sanitize 900 clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_SANITIZE=ON -DCORVANE_FUZZ=$fuzz -DCORVANE_BENCHMARKS=OFF

# Each fuzz target for a few seconds, from a fresh copy of its seeds (the
# fuzzer adds to the corpus it is given); a crash, a hang or a leak fails.
if [ "$fuzz" = ON ]; then
  artifacts="$top/build-sanitize/fuzz-artifacts"
  mkdir -p "$artifacts"
  for source in "$top"/fuzz/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    corpus="$top/build-sanitize/fuzz-corpus/${name%_fuzz}"
    rm -rf "$corpus"
    mkdir -p "$corpus"
    cp "$top/fuzz/corpus/${name%_fuzz}"/* "$corpus/"
    echo "== fuzz: $name"
    if "$top/build-sanitize/$name" -max_total_time=5 -timeout=60 \
        -artifact_prefix="$artifacts/$name-" "$corpus" 2>"$artifacts/$name.log"; then
      tail -n 1 "$artifacts/$name.log"
    else
      tail -n 60 "$artifacts/$name.log" >&2
      echo "$name failed; the input that failed is in $artifacts/" >&2
      failed=1
    fi
  done
fi

if [ "$failed" -ne 0 ]; then
  echo "Some tests failed." >&2
  exit 1
fi
echo "All tests passed."
