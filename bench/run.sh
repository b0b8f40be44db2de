#!/usr/bin/env bash
# The benchmark command. Installs what is missing, builds the release preset and prints one
# line per figure, "name: value unit (goal)":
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

echo "# $(date -u +%F), $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"

# --- Painting and loading, offscreen ----------------------------------------------------
"$bin/bench/velquo_paint_bench" --benchmark_repetitions=10 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null | awk -F, '
    function ms() { return $3 / ($5 == "ns" ? 1e6 : $5 == "us" ? 1e3 : 1) }
    $1 == "\"BM_PaintFull/1_median\""           { full = ms() }
    $1 == "\"BM_PaintFull/2_median\""           { full2 = ms() }
    $1 == "\"BM_PaintHeroStep/manual_time_median\"" { hero = ms() }
    $1 == "\"BM_LoadForm_median\""              { load = ms() }
    END {
        printf "paint_full: %.3f ms (96 dpi, median; goal: at most 1 ms)\n", full
        printf "paint_full_dpr2: %.3f ms (device-pixel ratio 2, median; goal: at most 1 ms)\n", full2
        printf "paint_hero_step: %.3f ms (%.2f of paint_full, median; goal: at most 0.25 of paint_full)\n", hero, hero / full
        printf "load_form: %.3f ms (median; goal: at most 3 ms)\n", load
    }'

# --- The real window on a private X server ------------------------------------------------
scratch=$(mktemp -d)
x_server_pid=
trap '[[ -n $x_server_pid ]] && kill "$x_server_pid" 2>/dev/null; rm -rf "$scratch"' EXIT
source scripts/private_x_server.sh
start_private_x_server "$scratch"
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$bin/bench/velquo_launch_bench" first-frame 15 "$bin/shell/velquo" "$bin/bench/velquo_bare_window" 2>/dev/null
"$bin/bench/velquo_launch_bench" meter-cpu 10 "$bin/shell/velquo" 2>/dev/null
"$bin/bench/velquo_window_session" play 60 2>/dev/null
"$bin/bench/velquo_window_session" soak $((soak_minutes * 60)) 2>/dev/null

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
printf 'random_play: %d games, %d shards with a broken rule, in %d s (goal: %d games, none broken)\n' \
    "$played" "$broken" $((($(date +%s%N) - start) / 1000000000)) "$games"
