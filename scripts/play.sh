#!/usr/bin/env bash
# Set up and play: installs what building and running the game needs, builds the game alone
# (the release preset, in build/release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh play
cmake --preset release >/dev/null
cmake --build --preset release --parallel "$(nproc)" --target velquo
exec build/release/shell/velquo
