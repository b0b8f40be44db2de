#!/usr/bin/env bash
# Installs the Debian packages that one kind of work needs, skipping those already installed.
# Uses sudo when not run as root.
#
#   scripts/setup.sh play     building and running the game
#   scripts/setup.sh web      building the web page and serving it
#   scripts/setup.sh package  the same, and packing it as a .deb
#   scripts/setup.sh test     all of that, and the test suite and benchmarks
#   scripts/setup.sh fuzz     building the game, and the decoders' fuzzers
#
# Each list below takes one line per purpose; add a package to the list of the first kind of
# work that needs it.
set -euo pipefail

play=(
    build-essential cmake pkg-config # the compiler and the build
    qt6-base-dev libgl-dev libgif-dev # the libraries the game links
    libxcb1-dev # the X11 window's own events: another client destroying it
    qt6-base-private-dev libwayland-dev # taking in queued input: the Wayland connection
    wayland-protocols # the Wayland compositor's clock of its input stamps (presentation-time)
    libxcb-xkb-dev # a held key repeats as presses alone on X11
    libfontconfig-dev # the font list, read on a thread of its own while the window opens
    fonts-ipafont-gothic fonts-mplus # the Japanese faces the window is drawn in
    xdg-utils # "HP" asks the desktop's browser through xdg-open
)
web=(
    emscripten cmake python3 fonts-ipafont-gothic fonts-mplus # the page and its faces
    python3-fonttools python3-brotli # the faces cut to the page's characters, the .br files
    esbuild # the page's script bundled from its modules, and every script minified
    nginx-light libnginx-mod-http-brotli-static # serving the page, its .br and .gz as they are
)
package=(
    dpkg-dev file # cpack's .deb: the library dependencies and stripping
    ninja-build # the package's and the test suite's builds
)
test=(
    libgtest-dev googletest # the test suite
    libjsoncpp-dev # the focus table the core's test reads, shared with the page's
    libbenchmark-dev libx11-dev libxdamage-dev # the benchmarks
    libxtst-dev # the timing benchmark presses through the X server
    xvfb openbox xdotool x11-utils imagemagick # the end-to-end tests in a private X server
    python3-pyatspi at-spi2-core dbus-daemon # the screen-reader test, over AT-SPI
    orca speech-dispatcher # what a screen reader says of a game: Orca, to the dummy output
    weston qt6-wayland # the game on a headless Wayland compositor
    desktop-file-utils lintian appstream # checking the .deb, its desktop entry and metainfo
    python3-gi gir1.2-glib-2.0 # reading the installed desktop entry as GLib's desktops do
    clang-format shellcheck git # the C++ layout and the shell scripts, over the files git tracks
    chromium nodejs # the page's tests: headless chromium driven by playwright-core and puppeteer-core
    firefox-esr # the page in Firefox, driven over WebDriver BiDi by puppeteer-core
    webkit2gtk-driver # the page in WebKitGTK: WebKitWebDriver and MiniBrowser, with selenium-webdriver
)
fuzz=(
    clang libclang-rt-14-dev # libFuzzer
)

case ${1:-} in
    play) packages=("${play[@]}") ;;
    web) packages=("${web[@]}") ;;
    package) packages=("${play[@]}" "${package[@]}") ;;
    test) packages=("${play[@]}" "${package[@]}" "${web[@]}" "${test[@]}") ;;
    fuzz) packages=("${play[@]}" "${fuzz[@]}") ;;
    *)
        echo "usage: scripts/setup.sh play|web|package|test|fuzz" >&2
        exit 2
        ;;
esac
# Some builds of nodejs carry their own npm; Debian's is wanted only where none is on PATH.
if [[ $1 == test ]] && ! command -v npm >/dev/null; then
    packages+=(npm)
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
