#!/usr/bin/env bash
# Runs the named tests many times in a row, quietly and then beside busy loops on twice the
# cores, and prints each test's pass rate in each condition: a test that fails now and then
# is a failing test, and this is how one is found.
#
#   scripts/soak.sh [--quiet|--load] [--build DIR] PATTERN N
#
# PATTERN is a ctest regular expression over the built suite (build/ci unless --build says
# otherwise), e.g. 'e2e\.'; web:PATTERN names page tests in tests/web instead, by node's
# --test-name-pattern, played against the site in build/web/site (or VELQUO_SITE).
# --quiet or --load runs only that condition. Exits non-zero when any run of any test failed.
# The busy loops (velquo_busy_load, from tests/support/child_processes.h, the load the timing
# tests and the fidelity benchmark use) die with this script, however it ends.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: scripts/soak.sh [--quiet|--load] [--build DIR] PATTERN N" >&2
    exit 2
}
conditions=(quiet load) build=build/ci
while (($#)) && [[ $1 == --* ]]; do
    case $1 in
        --quiet) conditions=(quiet) ;;
        --load) conditions=(load) ;;
        --build)
            (($# > 1)) || usage
            build=$2
            shift
            ;;
        *) usage ;;
    esac
    shift
done
if (($# != 2)) || ! [[ $2 =~ ^[1-9][0-9]*$ ]]; then usage; fi
pattern=$1 runs=$2
work=$(mktemp -d)
load_pid=

stop_load() {
    if [[ -n $load_pid ]]; then
        kill "$load_pid" 2>/dev/null || true
        wait "$load_pid" 2>/dev/null || true
        load_pid=
    fi
}
trap 'stop_load; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# One run of the named tests; writes the name of every test that ran to $work/ran and of
# every one that failed to $work/failed, one a line.
if [[ $pattern == web:* ]]; then
    site=${VELQUO_SITE:-$PWD/build/web/site}
    [[ -f $site/index.html ]] || { echo "soak.sh: no site in $site (scripts/build_web.sh)" >&2; exit 2; }
    [[ -d tests/web/node_modules ]] || (cd tests/web && npm ci --no-audit --no-fund --silent)
    run_once() {
        # node's TAP names every test with "ok N - name" or "not ok N - name", nested ones
        # indented, those the pattern left out marked SKIP; the files themselves are not tests.
        (cd tests/web && VELQUO_SITE=$site node --test --test-reporter=tap \
            --test-name-pattern="${pattern#web:}") >"$work/out" 2>&1 || true
        grep -v ' # SKIP' "$work/out" | sed -nE 's/^ *(not )?ok [0-9]+ - (.*[^ ]) *$/\1\2/p' |
            grep -v '\.mjs$' >"$work/results" || true
        sed 's/^not //' "$work/results" >"$work/ran"
        sed -n 's/^not //p' "$work/results" >"$work/failed"
    }
else
    [[ -f $build/CTestTestfile.cmake ]] || { echo "soak.sh: no built suite in $build" >&2; exit 2; }
    run_once() {
        ctest --test-dir "$build" -R "$pattern" --output-on-failure >"$work/out" 2>&1 || true
        # A test that skipped itself (a missing tool or limit) did not run.
        grep -v '\*\*\*Skipped' "$work/out" |
            sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .*/\1/p' >"$work/ran" || true
        sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .*(Failed|Timeout|Exception|Not Run).*/\1/p' \
            "$work/out" >"$work/failed"
    }
fi

failures=0
rm -rf build/soak
for condition in "${conditions[@]}"; do
    if [[ $condition == load ]]; then
        [[ -x $build/tests/velquo_busy_load ]] ||
            { echo "soak.sh: no $build/tests/velquo_busy_load to load the machine with" >&2; exit 2; }
        "$build/tests/velquo_busy_load" &
        load_pid=$!
    fi
    : >"$work/all-ran" && : >"$work/all-failed"
    for ((i = 1; i <= runs; i++)); do
        run_once
        cat "$work/ran" >>"$work/all-ran"
        cat "$work/failed" >>"$work/all-failed"
        if [[ -s $work/failed ]]; then
            mkdir -p build/soak
            cp "$work/out" "build/soak/$condition-$i.log"
            echo "$condition run $i failed: $(paste -sd ' ' "$work/failed") (build/soak/$condition-$i.log)" >&2
        fi
    done
    stop_load
    [[ -s $work/all-ran ]] || { echo "soak.sh: no test matches '$pattern'" >&2; exit 2; }
    echo "$condition ($runs runs$([[ $condition == load ]] && echo ", beside busy loops on twice the cores")):"
    while read -r count name; do
        failed=$(grep -cxF -- "$name" "$work/all-failed" || true)
        ((failures += failed)) || true
        printf '  %3d of %3d  %s\n' "$((count - failed))" "$count" "$name"
    done < <(sort "$work/all-ran" | uniq -c)
done
((failures == 0))
