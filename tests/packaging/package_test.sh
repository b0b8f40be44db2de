#!/usr/bin/env bash
# Packs the built game as a .deb, checks what the package declares and holds, unpacks it into
# a scratch root and starts the unpacked executable on a private X server.
#
#   package_test.sh <cpack> <build dir> <scratch dir>
set -euo pipefail
cpack=$1 build=$2 scratch=$3

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pack" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack could not build the package"; }
debs=("$scratch"/pack/velquo_*.deb)
((${#debs[@]} == 1)) || fail "expected one package, found: ${debs[*]}"
deb=${debs[0]}

# --- What the package declares ------------------------------------------------------------
field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == velquo ]] || fail "package name is '$(field Package)'"
[[ $(field Section) == games ]] || fail "section is '$(field Section)'"
depends=$(field Depends)
for p in libqt6core6 libqt6gui6 libqt6widgets6 libgif7 fonts-ipafont-gothic fonts-mplus; do
    [[ ", $depends," =~ ,\ ${p}[\ ,] ]] || fail "Depends lacks $p: $depends"
done
[[ ", $(field Recommends)," == *", xdg-utils,"* ]] || fail "xdg-utils is not recommended"

# --- What it holds, unpacked into a scratch root ------------------------------------------
root=$scratch/root
dpkg-deb --extract "$deb" "$root"
desktop=$root/usr/share/applications/velquo.desktop
[[ -f $desktop ]] || fail "no desktop entry in the package"
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[[ $(entry Categories) == "Game;ArcadeGame;" ]] || fail "categories are '$(entry Categories)'"
[[ -n $(entry 'Name\[ja\]') ]] || fail "the desktop entry has no Japanese name"
game=$root/usr/bin/$(entry Exec)
[[ -x $game ]] || fail "Exec=$(entry Exec) is not an executable in /usr/bin"
for size in 16 32 48 64 128 256; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$(entry Icon).png
    [[ -f $png ]] || fail "no ${size}x${size} icon"
    [[ $(identify -format %wx%h "$png") == "${size}x${size}" ]] ||
        fail "the ${size}x${size} icon is $(identify -format %wx%h "$png")"
done

# --- The unpacked executable starts and paints its window under Xvfb ----------------------
x_server_pid='' game_pid=''
trap 'kill $x_server_pid $game_pid 2>/dev/null || true' EXIT
# shellcheck source=SCRIPTDIR/../../scripts/private_x_server.sh
source "$(dirname "$0")/../../scripts/private_x_server.sh"
start_private_x_server "$scratch" || fail "no X server for the game"

"$game" 2>"$scratch/velquo.log" &
game_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Velquo$' | head -n 1) ||
    { cat "$scratch/velquo.log"; fail "the installed game showed no window named Velquo"; }
# The first frame may come a moment after the window maps; a painted scene has many colours.
colours=0
for _ in $(seq 100); do
    if import -window "$window" "$scratch/window.png" 2>/dev/null; then
        colours=$(identify -format %k "$scratch/window.png")
        ((colours >= 8)) && break
    fi
    sleep 0.1
done
((colours >= 8)) || fail "the window shows $colours colours, not a painted scene"
kill -0 "$game_pid" || fail "the game did not keep running"
echo "the installed game started and painted its window ($colours colours)"
