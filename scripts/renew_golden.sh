#!/usr/bin/env bash
# Renews the golden frames after a deliberate change of looks: plays the same moments as the
# tests and writes each frame as the new reference, the window's into tests/e2e/golden/window/.
# Look at the new frames (git diff shows which changed) before committing them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
cmake --preset ci >/dev/null
cmake --build --preset ci --parallel "$(nproc)" --target velquo_golden_tests
VELQUO_RENEW_GOLDEN=1 ctest --preset ci -R '^e2e\.GoldenFrames\.' --verbose | sed -n 's/^[0-9]*: renewed/renewed/p'
