#!/usr/bin/env bash
# Fuzzes the picture decoders for a while:  tests/fuzz/run.sh [SECONDS] [gif|icon]
# Builds in build/fuzz with clang, seeds the corpus with the built-in pictures and the test
# fixtures, and stops with a non-zero status and a crash file if any input breaks the decoder.
set -euo pipefail
seconds=${1:-60}
target=${2:-gif}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build/fuzz

"$root/scripts/setup.sh" fuzz >&2

cmake -S "$root/tests/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)" >/dev/null

corpus=$build/corpus-$target
mkdir -p "$corpus"
args=()
if [[ $target == gif ]]; then
    cp -n "$root"/assets/*.gif "$root"/tests/decode/bad_gifs/*.gif "$root"/tests/decode/odd_gifs/*.gif "$corpus"/
    args+=(-dict="$root/tests/fuzz/gif.dict")
else
    cp -n "$root"/assets/velquo.ico "$corpus"/
fi
cd "$build"
exec "./${target}_decoder_fuzz" "$corpus" -max_total_time="$seconds" -print_final_stats=1 \
    -rss_limit_mb=2048 -timeout=10 "${args[@]}"
