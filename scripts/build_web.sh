#!/usr/bin/env bash
# Builds the web page: the game's core in WebAssembly with the page's shell, its faces cut to
# the game's characters and their licences, a service worker and a manifest, every file but
# the entry points named after its content and with its .br and .gz beside it, in one static
# folder that any web host can serve as it is.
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

# emscripten builds its C and C++ libraries into the build's own cache on first use, minutes
# on a small machine. Debian's package ships them prebuilt, for the very compiler it installs:
# a new build's cache starts as a copy of those. Whatever the copy lacks is still built on
# demand, and emscripten itself clears the cache once its version or its LLVM changes.
cache=build/web/emcache
shipped=/usr/share/emscripten/cache
if [[ ! -e $cache && -f $shipped/sysroot_install.stamp ]] &&
    [[ $(dpkg-query -S "$shipped/sysroot_install.stamp" 2>/dev/null) == emscripten:* ]]; then
    mkdir -p "$(dirname "$cache")"
    rm -rf "$cache.new"
    cp -a "$shipped" "$cache.new"
    rm -f "$cache.new/cache.lock"
    mv "$cache.new" "$cache"
fi
cmake --preset web >/dev/null
cmake --build --preset web --parallel "$(nproc)" >&2
site=build/web/site
if (($# == 1)); then
    mkdir -p "$1"
    cp -R "$site"/. "$1"
    site=$1
fi
echo "$site"
