#!/usr/bin/env bash
# The benchmark command. Installs what is missing, builds the release preset and prints one
# line per figure, judged against its goal by bench/report.h:
#
#   name: value unit (goal: ...; what it was measured against) met|MISSED
#
# then a last line counting the goals met. It fails only when a correctness figure misses
# (a tick early, a tick lost, a broken rule in the random play) or a benchmark cannot run:
# a slow moment of the machine never fails it.
#
#   bench/run.sh [--soak-minutes N]
#
# The window figures run on a private Xvfb that this script starts. The closing-scene soak
# lasts one minute unless asked for longer; the full check is --soak-minutes 10.
set -euo pipefail
cd "$(dirname "$0")/.."

soak_minutes=1
while (($#)); do
    case $1 in
        --soak-minutes) soak_minutes=$2; shift 2 ;;
        *) echo "usage: bench/run.sh [--soak-minutes N]" >&2; exit 2 ;;
    esac
done

scripts/setup.sh test >&2
jobs=$(nproc)
cmake --preset release -DVELQUO_BUILD_TESTS=ON -DVELQUO_BUILD_BENCHMARKS=ON >/dev/null
cmake --build --preset release --parallel "$jobs" >/dev/null
bin=build/release
report=$bin/bench/velquo_bench_report

echo "# $(date -u +%F), $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), load $(cut -d' ' -f1-3 /proc/loadavg)"

scratch=$(mktemp -d)
x_server_pid=
trap '[[ -n $x_server_pid ]] && kill "$x_server_pid" 2>/dev/null; rm -rf "$scratch"' EXIT
# Room for the window at four times its size.
source scripts/private_x_server.sh
start_private_x_server "$scratch" 3200x2400
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Runs one benchmark, keeping its figures for the last line; a benchmark that fails (a
# correctness figure missed, or it could not run) fails the command, after the others ran.
failed=()
figure() {
    if ! "$@" 2>>"$scratch/errors" | tee -a "$scratch/figures"; then
        failed+=("$(basename "$1")")
    fi
}

# --- The game's window on the X server --------------------------------------------------
for scale in 1 2 3 4; do
    QT_SCALE_FACTOR=$scale figure "$bin/bench/velquo_paint_bench" --benchmark_repetitions=15 \
        --benchmark_min_time=0.2 --benchmark_enable_random_interleaving=true
done
figure "$bin/bench/velquo_launch_bench" first-frame 15 "$bin/shell/velquo" \
    "$bin/bench/velquo_yardstick_window"
figure "$bin/bench/velquo_launch_bench" cold-load 15 "$bin/bench/velquo_cold_load"
figure "$bin/bench/velquo_launch_bench" meter-cpu 10 "$bin/shell/velquo" \
    "$bin/bench/velquo_yardstick_window"
figure "$bin/bench/velquo_window_session" play 60 "$bin/bench/velquo_yardstick_window"
figure "$bin/bench/velquo_window_session" soak $((soak_minutes * 60))
figure "$bin/bench/velquo_window_session" reloads 2000
# The game's timing with nothing else running, under CPU load, with the screen grabbed every
# 100 ms, with Stop and Go each pressed while the game is stopped 250 ms, and at nice 19 beside
# the CPU load: 30 games each, pressed through the X server.
for condition in idle cpu grab stallpress nice; do
    figure "$bin/bench/velquo_fidelity_bench" "$condition" 30
done

# --- The web page in headless chromium ----------------------------------------------------
site=$(scripts/build_web.sh 2>/dev/null)
(cd tests/web && npm ci --no-audit --no-fund --silent)
(cd bench/lighthouse && npm ci --no-audit --no-fund --silent)
if node bench/web_bench.mjs "$site" bench/web_bare >"$scratch/web" 2>>"$scratch/errors"; then
    while read -r name value unit bound limit weight note; do
        figure "$report" figure "$name" "$value" "$unit" "$bound" "$limit" "$weight" "$note"
    done <"$scratch/web"
else
    failed+=(web_bench.mjs)
fi

# --- The long randomised play on the manual clock, its shards side by side ------------------
games=100000
start=$(date +%s%N)
shards=$("$bin/tests/velquo_game_tests" --gtest_list_tests --gtest_filter='*RandomPlay*' |
    awk '/^Shards/ { suite = $1 } /^  / { print suite $1 }')
# The inner shell expands $0, $1 and the log's name once per shard.
# shellcheck disable=SC2016
if printf '%s\n' "$shards" | VELQUO_RANDOM_PLAY_GAMES=$games xargs -P "$jobs" -I{} \
    sh -c '"$0" --gtest_filter="{}" >"$1/$(echo "{}" | tr / _).log" 2>&1' \
    "$bin/tests/velquo_game_tests" "$scratch"; then
    broken=0
else
    broken=$(grep -l '\[  FAILED  \]' "$scratch"/*.log | wc -l)
    grep -h -A3 'Failure' "$scratch"/*.log >&2 || true
fi
played=$(sed -n 's/^random play: \([0-9]*\) games.*/\1/p' "$scratch"/*.log | awk '{ n += $1 } END { print n + 0 }')
took="in $((($(date +%s%N) - start) / 1000000000)) s on $jobs cores"
figure "$report" figure random_play_games "$played" games at-least "$games" correctness "$took"
figure "$report" figure random_play_broken "$broken" "shards with a broken rule" at-most 0 \
    correctness "$(echo "$shards" | wc -w) shards"

"$report" summary "$scratch/figures"
if ((${#failed[@]})); then
    echo "failed: ${failed[*]}" >&2
    sed 's/^/  /' "$scratch/errors" >&2
    exit 1
fi
