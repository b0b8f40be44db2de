#!/usr/bin/env bash
# Set up and test: installs what is missing, builds with warnings as errors, and runs the
# whole suite through ctest (the core with its randomised play, drawing, input, the end-to-end
# tests under Xvfb and the .deb), then the same suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
jobs=$(nproc)

cmake --preset ci >/dev/null
cmake --build --preset ci --parallel "$jobs"
ctest --preset ci --parallel "$jobs"

cmake --preset asan >/dev/null
cmake --build --preset asan --parallel "$jobs"
ctest --preset asan --parallel "$jobs"
