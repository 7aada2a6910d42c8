#!/usr/bin/env bash
# Sets up, builds the program and the stand-in data folder, and speaks one
# sentence into build/demo.wav. The stand-in model makes a tone, not speech.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/setup.sh

jobs=$(nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 4)
# The build's own output goes to a log, shown only when the build fails, so
# that the result below stands out.
mkdir -p build
log=build/demo-build.log
if ! { cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$top/build" -j "$jobs" --target corvane-voice standin; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "The build failed." >&2
  exit 1
fi

rm -f build/demo.wav
status=0
build/corvane-voice say --data build/standin --out build/demo.wav \
  "Hello world, this is corvane voice." || status=$?
echo "corvane-voice exited with status $status"
if [ -f build/demo.wav ]; then
  echo "build/demo.wav: $(wc -c <build/demo.wav | tr -d ' ') bytes"
else
  echo "build/demo.wav was not written"
fi
exit "$status"
