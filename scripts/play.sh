#!/usr/bin/env bash
# Set up and play: installs what is missing, builds a release build in build/release, and
# starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --parallel "$(nproc)" --target velquo
exec build/release/shell/velquo
