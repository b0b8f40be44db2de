#!/usr/bin/env bash
# Builds the web page: the game's core in WebAssembly with the page's shell, its fonts and
# their licences, in one static folder that any web host can serve as it is.
#
#   scripts/build_web.sh [FOLDER]
#
# The page is built in build/web/site; with FOLDER it is copied there as well.
set -euo pipefail
cd "$(dirname "$0")/.."
if (($# > 1)); then
    echo "usage: scripts/build_web.sh [FOLDER]" >&2
    exit 2
fi
scripts/setup.sh web >&2
cmake --preset web >/dev/null
cmake --build --preset web --parallel "$(nproc)" >&2
site=build/web/site
if (($# == 1)); then
    mkdir -p "$1"
    cp -R "$site"/. "$1"
    site=$1
fi
echo "$site"
