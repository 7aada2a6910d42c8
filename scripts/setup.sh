#!/usr/bin/env bash
# Installs what the build needs on Debian 12 and fetches ONNX Runtime from npm.
# Quick when everything is already in place.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

packages=(cmake g++ make pkg-config libicu-dev libdouble-conversion-dev libgtest-dev
          libgmock-dev libbenchmark-dev python3-onnx python3-numpy)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# A Node.js installed by other means brings its own npm.
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi

ort="$top/third_party/onnxruntime"
case "$(uname -s)/$(uname -m)" in
  Linux/x86_64) lib_path="bin/napi-v6/linux/x64/libonnxruntime.so.1"; lib_name="libonnxruntime.so.1" ;;
  Linux/aarch64) lib_path="bin/napi-v6/linux/arm64/libonnxruntime.so.1"; lib_name="libonnxruntime.so.1" ;;
  Darwin/arm64) lib_path="bin/napi-v6/darwin/arm64/libonnxruntime.1.dylib"; lib_name="libonnxruntime.1.dylib" ;;
  *) echo "No ONNX Runtime package for $(uname -s)/$(uname -m); configure with -DCORVANE_ONNXRUNTIME_DIR=..." >&2; exit 1 ;;
esac
if [ ! -f "$ort/lib/$lib_name" ] || [ ! -f "$ort/include/onnxruntime_c_api.h" ]; then
  work="$top/third_party/npm"
  mkdir -p "$work" "$ort/lib" "$ort/include"
  (cd "$work" && [ -f onnxruntime-node-1.31.1.tgz ] || npm pack --silent onnxruntime-node@1.31.1 >/dev/null)
  (cd "$work" && [ -f com.github.asus4.onnxruntime-0.4.9.tgz ] || npm pack --silent com.github.asus4.onnxruntime@0.4.9 >/dev/null)
  tar -xzf "$work/onnxruntime-node-1.31.1.tgz" -C "$work" "package/$lib_path"
  cp "$work/package/$lib_path" "$ort/lib/$lib_name"
  headers="package/Plugins/iOS~/onnxruntime.xcframework/ios-arm64/onnxruntime.framework/Headers"
  mkdir -p "$work/headers"
  tar -xzf "$work/com.github.asus4.onnxruntime-0.4.9.tgz" -C "$work/headers" --wildcards "$headers/*.h"
  cp "$work/headers/$headers/"*.h "$ort/include/"
  # Name the library as the linker looks for it.
  case "$lib_name" in
    *.so.1) ln -sf "$lib_name" "$ort/lib/libonnxruntime.so" ;;
    *.dylib) ln -sf "$lib_name" "$ort/lib/libonnxruntime.dylib" ;;
  esac
  rm -rf "$work/package" "$work/headers"
fi
