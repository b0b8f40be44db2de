#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, run and be tested, skipping those
# already installed. Uses sudo when not run as root.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qt6-base-dev libgl-dev libgif-dev
    libgtest-dev googletest libbenchmark-dev
    fonts-ipafont-gothic fonts-mplus
    xdg-utils xvfb openbox xdotool x11-utils imagemagick desktop-file-utils libx11-dev
    libxdamage-dev
)
# The decoders' fuzzers build with clang's libFuzzer.
if [[ "${1:-}" == "--fuzz" ]]; then
    packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=()
    if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
