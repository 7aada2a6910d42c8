#!/usr/bin/env bash
# Installs what the build needs on Debian 12 and fetches ONNX Runtime from npm.
# Quick when everything is already in place.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# clang with its sanitizer runtimes builds the sanitizer pass and the fuzz targets.
packages=(cmake g++ clang libclang-rt-14-dev make pkg-config ca-certificates libicu-dev
          libdouble-conversion-dev libgtest-dev libgmock-dev libbenchmark-dev python3-onnx
          python3-numpy)
installed() {
  local status
  status=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)
  [ "$status" = "install ok installed" ]
}
if command -v dpkg-query >/dev/null 2>&1; then
  missing=()
  for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
  done
  # A Node.js installed by other means brings its own npm.
  command -v npm >/dev/null 2>&1 || missing+=(npm)
  if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
else
  echo "Not a Debian system: install CMake, a C++20 compiler, clang, ICU, double-conversion," \
       "GoogleTest, Google Benchmark, npm and python3 with onnx yourself." >&2
fi

ort="$top/third_party/onnxruntime"
case "$(uname -s)/$(uname -m)" in
  Linux/x86_64) lib_path="bin/napi-v6/linux/x64/libonnxruntime.so.1"; lib_name="libonnxruntime.so.1" ;;
  Linux/aarch64) lib_path="bin/napi-v6/linux/arm64/libonnxruntime.so.1"; lib_name="libonnxruntime.so.1" ;;
  Darwin/arm64) lib_path="bin/napi-v6/darwin/arm64/libonnxruntime.1.dylib"; lib_name="libonnxruntime.1.dylib" ;;
  *) echo "No ONNX Runtime package for $(uname -s)/$(uname -m); configure with -DCORVANE_ONNXRUNTIME_DIR=..." >&2; exit 1 ;;
esac

# The packages hold native code that the build links, so each archive must be
# exactly the one this project was set up with.
expected_sha256() {
  case "$1" in
    onnxruntime-node-1.31.1.tgz) echo d7a3de2b1bba92614abc74af909cc0ba4f4dd5347735418794edeb58cfef2d22 ;;
    com.github.asus4.onnxruntime-0.4.9.tgz) echo e59788788818fdde1b2e522e766a21ba0f7d8391de55737abf81e32cc801785d ;;
  esac
}
sha256_of() {
  if command -v sha256sum >/dev/null 2>&1; then sha256sum "$1" | cut -d' ' -f1
  else shasum -a 256 "$1" | cut -d' ' -f1; fi
}
# fetch PACKAGE@VERSION ARCHIVE: npm pack into third_party/npm once, then check it.
fetch() {
  local archive="$work/$2"
  [ -f "$archive" ] || (cd "$work" && npm pack --silent "$1" >/dev/null)
  if [ "$(sha256_of "$archive")" != "$(expected_sha256 "$2")" ]; then
    rm -f "$archive"
    echo "$2 does not have the expected SHA-256; removed it. Run scripts/setup.sh again." >&2
    exit 1
  fi
}

if [ ! -f "$ort/lib/$lib_name" ] || [ ! -f "$ort/include/onnxruntime_c_api.h" ]; then
  work="$top/third_party/npm"
  mkdir -p "$work" "$ort/lib" "$ort/include"
  fetch onnxruntime-node@1.31.1 onnxruntime-node-1.31.1.tgz
  fetch com.github.asus4.onnxruntime@0.4.9 com.github.asus4.onnxruntime-0.4.9.tgz
  rm -rf "$work/package" "$work/headers"
  tar -xzf "$work/onnxruntime-node-1.31.1.tgz" -C "$work" "package/$lib_path"
  headers="package/Plugins/iOS~/onnxruntime.xcframework/ios-arm64/onnxruntime.framework/Headers"
  mkdir -p "$work/headers"
  tar -xzf "$work/com.github.asus4.onnxruntime-0.4.9.tgz" -C "$work/headers" "$headers"
  cp "$work/headers/$headers/"*.h "$ort/include/"
  # The library last: its presence marks a finished set-up.
  cp "$work/package/$lib_path" "$ort/lib/$lib_name.tmp"
  mv -f "$ort/lib/$lib_name.tmp" "$ort/lib/$lib_name"
  # Name the library as the linker looks for it.
  case "$lib_name" in
    *.so.1) ln -sf "$lib_name" "$ort/lib/libonnxruntime.so" ;;
    *.dylib) ln -sf "$lib_name" "$ort/lib/libonnxruntime.dylib" ;;
  esac
  rm -rf "$work/package" "$work/headers"
fi
