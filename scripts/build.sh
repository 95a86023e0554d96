#!/usr/bin/env bash
# Configures and builds into build/ (or $TW_BUILD_DIR). Extra arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${TW_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${TW_BUILD_TYPE:-Release} "$@"
cmake --build "$BUILD_DIR"
