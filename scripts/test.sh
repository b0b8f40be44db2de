#!/usr/bin/env bash
# Set up and test: installs what is missing, checks the layout of the C++ files and the shell
# scripts, builds with warnings as errors, and runs the whole suite through ctest (the core
# with its randomised play, drawing, input, the end-to-end tests under Xvfb and the .deb),
# then the same suite again under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# web page in headless chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
jobs=$(nproc)

# Habits first, as they take seconds: every C++ file laid out as .clang-format says, every
# shell script clean under shellcheck, and no toolkit header below the two front ends.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
git ls-files -z '*.sh' .ci/run | xargs -0 shellcheck
if git grep -nE '#include *<(Q[A-Za-z]|emscripten)' -- view game runtime scene decode assets; then
    echo "test.sh: a toolkit header below shell/ and web/ (above)" >&2
    exit 1
fi

cmake --preset ci >/dev/null
cmake --build --preset ci --parallel "$jobs"
ctest --preset ci --parallel "$jobs"

cmake --preset asan >/dev/null
cmake --build --preset asan --parallel "$jobs"
ctest --preset asan --parallel "$jobs"

# The web page, built once with emscripten and played in Debian's headless chromium. It is
# not run again under the sanitizers, which do not reach the browser build.
site=$(scripts/build_web.sh)
(cd tests/web && npm ci --no-audit --no-fund --silent && VELQUO_SITE="$PWD/../../$site" npm test --silent)

# The same page built once more from a clone in another folder must be byte for byte the same
# site: a host keeps its files for a year under names of their content, so a rebuild of the
# same sources must rename none. (The .deb's twice-build is a ctest test, in tests/packaging.)
tests/packaging/reproducible_test.sh site . build/web/reproducible "$site"
