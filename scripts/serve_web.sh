#!/usr/bin/env bash
# Set up, build and play in the browser: builds the page and serves it on this machine only,
# printing the address to open. The server (serve_web.py) answers as a careful host would:
# precompressed files, long caching for files named after their content, a content policy
# and no folder listings.
#
#   scripts/serve_web.sh [PORT]      (8000 unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8000}
if ! [[ $port =~ ^[0-9]+$ ]] || ((port < 1 || port > 65535)); then
    echo "usage: scripts/serve_web.sh [PORT]" >&2
    exit 2
fi
site=$(scripts/build_web.sh)
exec python3 scripts/serve_web.py "$site" "$port"
