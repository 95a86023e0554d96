#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
# TW_SANITIZE=1 builds with AddressSanitizer + UndefinedBehaviorSanitizer (in build-asan/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
export QT_QPA_PLATFORM=offscreen
if [ "${TW_SANITIZE:-0}" = "1" ]; then
  export TW_BUILD_DIR=${TW_BUILD_DIR:-build-asan}
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  scripts/build.sh -DTW_SANITIZE=ON
else
  scripts/build.sh
fi
ctest --test-dir "${TW_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
