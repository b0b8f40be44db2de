#!/usr/bin/env bash
# Set up, build and play in the browser: builds the page and serves it on this machine only,
# printing the address to open.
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
echo "Velquo is at http://127.0.0.1:$port/ (Ctrl+C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
