#!/usr/bin/env bash
# Renews the golden frames after a deliberate change of looks: plays the same moments as the
# tests and writes each frame as the new reference, the window's into tests/e2e/golden/window/
# and the page's into tests/web/golden/. Look at the new frames (git diff shows which changed)
# before committing them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
cmake --preset ci >/dev/null
cmake --build --preset ci --parallel "$(nproc)" --target velquo_golden_tests
VELQUO_RENEW_GOLDEN=1 ctest --preset ci -R '^e2e\.GoldenFrames\.' --verbose |
    sed -n 's/^[0-9]*: renewed/renewed/p'

site=$(scripts/build_web.sh)
cd tests/web
npm ci --no-audit --no-fund --silent
VELQUO_RENEW_GOLDEN=1 VELQUO_SITE="$PWD/../../$site" node --test golden.test.mjs |
    sed -n 's/^# renewed/renewed/p'
