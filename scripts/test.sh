#!/usr/bin/env bash
# Set up and test: installs what is missing, checks the layout of the C++ files and the shell
# scripts, builds with warnings as errors, and runs the whole suite through ctest (the core
# with its randomised play, drawing, input, the end-to-end tests under Xvfb and the .deb),
# then the same suite again under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# web page in its browser engines. Each step prints how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
jobs=$(nproc)
# Twice as many tests as cores: the end-to-end tests spend most of their time waiting on the
# game's clock, and the tests that must run alone say so themselves (RUN_SERIAL).
test_jobs=$((2 * jobs))

# Each step says how long it took, so that a slow one shows which, and how much processor
# time its commands used, which a busy machine changes less.
cpu_ticks() {
    local stat
    read -r -a stat </proc/$$/stat
    echo $((stat[15] + stat[16]))
}
step() {
    local name=$1 start=$SECONDS ticks
    ticks=$(cpu_ticks)
    shift
    "$@"
    echo "test.sh: $name took $((SECONDS - start)) s ($((($(cpu_ticks) - ticks) / $(getconf CLK_TCK))) s of processor time)" >&2
}
# Configures and builds a preset; a folder left by another generator cannot take Ninja's.
build() {
    grep -qsx 'CMAKE_GENERATOR:INTERNAL=Ninja' "build/$1/CMakeCache.txt" || rm -rf "build/$1"
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" --parallel "$jobs"
}

# Habits first, as they take seconds: every C++ file laid out as .clang-format says, every
# shell script clean under shellcheck, and no toolkit header below the two front ends.
habits() {
    git ls-files -z '*.cpp' '*.h' | xargs -0 -P "$jobs" -n 50 clang-format --dry-run --Werror
    git ls-files -z '*.sh' .ci/run | xargs -0 shellcheck
    if git grep -nE '#include *<(Q[A-Za-z]|emscripten)' -- view game runtime scene decode assets; then
        echo "test.sh: a toolkit header below shell/ and web/ (above)" >&2
        exit 1
    fi
}
step "format and shellcheck" habits

step "ci build" build ci
step "ci tests" ctest --preset ci --parallel "$test_jobs"

# The sanitizers watch memory: every test that exercises it runs again, but not those that
# prove the game's timing on the real clock (labelled realtime), which they add nothing to,
# nor the compile of the extras, which the ci run has checked.
step "asan build" build asan

# The web page, built once with emscripten and played in Debian's headless chromium; it is not
# run again under the sanitizers, which do not reach the browser build. It is built while the
# sanitizer run's tests go on (none of them proves timing, so they hold beside a build), in a
# session of its own that ends with this script; the tests that must not run beside a build
# (labelled apart_from_builds) wait for it, and the page's tests still come last.
mkdir -p build
setsid bash -c 'scripts/build_web.sh >build/test-site && cd tests/web && npm ci --no-audit --no-fund --silent' \
    >build/test-site.log 2>&1 &
site_build=$!
trap 'kill -- "-$site_build" 2>/dev/null || true' EXIT
asan_tests() {
    ctest --preset asan --parallel "$test_jobs" --label-exclude 'realtime|build|apart_from_builds'
    wait "$site_build" || { cat build/test-site.log >&2; echo "test.sh: the page did not build" >&2; exit 1; }
    ctest --preset asan --parallel "$test_jobs" --label-regex apart_from_builds --label-exclude realtime
}
step "asan tests" asan_tests

page() {
    local site
    site=$(cat build/test-site)
    (cd tests/web && VELQUO_SITE="$PWD/../../$site" npm test --silent)
    # The same page built once more from a clone in another folder must be byte for byte the
    # same site: a host keeps its files for a year under names of their content, so a rebuild
    # of the same sources must rename none. (The .deb's twice-build is a ctest test.)
    tests/packaging/reproducible_test.sh site . build/web/reproducible "$site"
}
step "page build's rest and tests" page
echo "test.sh: the whole suite took $SECONDS s" >&2
