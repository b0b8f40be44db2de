#!/usr/bin/env bash
# Builds the game with the package preset and packs it, checks the packages with lintian and
# what they declare and hold, installs the .deb with dpkg into a scratch root, starts the
# installed game on a private X server, and purges it again.
#
#   package_test.sh <source dir> <scratch dir>
#
# The package build lives in <source dir>/build/package-test, shared by the ci and asan runs
# (a lock keeps them apart), so that the second run rebuilds nothing.
set -euo pipefail
source_dir=$(cd "$1" && pwd) scratch=$2

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch"

# --- Build and pack, as a packager would ----------------------------------------------------
# shellcheck source=SCRIPTDIR/test_package.sh
source "$source_dir/tests/packaging/test_package.sh"
mkdir -p "$source_dir/build"
exec 9>"$source_dir/build/package-test.lock"
flock 9
build_test_package "$source_dir" "$scratch/pack" >"$scratch/build.log" 2>&1 ||
    { cat "$scratch/build.log"; fail "the package did not build"; }
flock -u 9
deb=$scratch/pack/velquo_1.0.0_amd64.deb ddeb=$scratch/pack/velquo-dbgsym_1.0.0_amd64.ddeb
[[ -f $deb && -f $ddeb ]] || fail "expected the game and its debug symbols, got: $(ls "$scratch/pack")"

# --- lintian: no error and no warning, and nothing said of hardening or stripping --------
lintian --pedantic -I -E --fail-on error,warning "$deb" "$ddeb" >"$scratch/lintian.log" 2>&1 ||
    { cat "$scratch/lintian.log"; fail "lintian found errors or warnings"; }
if grep -E 'hardening-|unstripped|unneeded-section' "$scratch/lintian.log"; then
    fail "the game is not hardened and stripped as Debian asks"
fi

# --- What the package declares ------------------------------------------------------------
field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == velquo ]] || fail "package name is '$(field Package)'"
[[ $(field Section) == games ]] || fail "section is '$(field Section)'"
[[ $(field Maintainer) == "$maintainer" ]] || fail "maintainer is '$(field Maintainer)'"
[[ $(field Homepage) == "$homepage" ]] || fail "home page is '$(field Homepage)'"
depends=$(field Depends)
for p in libqt6core6 libqt6gui6 libqt6widgets6 libgif7 fonts-ipafont-gothic fonts-mplus qt6-wayland; do
    [[ ", $depends," =~ ,\ ${p}[\ ,] ]] || fail "Depends lacks $p: $depends"
done
[[ ", $(field Recommends)," == *", xdg-utils,"* ]] || fail "xdg-utils is not recommended"
[[ $(dpkg-deb --field "$ddeb" Depends) == "velquo (= $(field Version))" ]] ||
    fail "the debug symbols do not depend on this very game"

# --- Installed with dpkg into a scratch root ----------------------------------------------
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
touch "$root/var/lib/dpkg/status"
# The scratch root holds none of the libraries; the game runs on the host's.
dpkg_root() { dpkg --root="$root" --force-not-root --force-depends --log="$root/var/log/dpkg.log" "$@"; }
dpkg_root --install "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg could not install the package"; }

desktop=$root/usr/share/applications/velquo.desktop
[[ -f $desktop ]] || fail "no desktop entry in the package"
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
# The entry as a desktop reads it, with /usr/games on PATH as Debian's sessions have it.
fields=$(PATH=$root/usr/games:$PATH /usr/bin/python3 "$source_dir/tests/packaging/desktop_entry.py" \
    "$desktop") || fail "no desktop would list the game"
# (the program found is named as from the installed system's root)
entry() {
    local line
    while IFS= read -r line; do
        if [[ $line == "$1="* ]]; then
            line=${line#"$1="}
            echo "${line#"$root"}"
        fi
    done <<<"$fields"
}
# key|what the desktop must read|what goes wrong otherwise
while IFS='|' read -r key want why; do
    [[ $(entry "$key") == "$want" ]] ||
        fail "the desktop entry reads $key=$(entry "$key"), not $want: $why"
done <<'EOF'
Exec|velquo|the menus would start something else, or pass it arguments it refuses
Program|/usr/games/velquo|the menus would not find the installed game
Terminal|false|the desktop would open a terminal window beside the game
Icon|velquo|the menus and the task bar would not show the game's icon
Categories|Game;ArcadeGame;|the game would not be listed under Games, Arcade
Shown|true|the menus would hide the game
StartupNotify|true|the desktop would not see the window come up, and keep a busy pointer
SingleWindow|true|the desktop would offer to open a second window
Name[ja]|ヴェルクオ|Japanese menus would show the English name
EOF
game=$root$(entry Program)
for size in 16 32 48 64 128 256; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$(entry Icon).png
    [[ -f $png ]] || fail "no ${size}x${size} icon"
    [[ $(identify -format %wx%h "$png") == "${size}x${size}" ]] ||
        fail "the ${size}x${size} icon is $(identify -format %wx%h "$png")"
done
[[ -f $root/usr/share/man/man6/velquo.6.gz ]] || fail "no manual page velquo(6)"

metainfos=("$root"/usr/share/metainfo/*.metainfo.xml)
((${#metainfos[@]} == 1)) || fail "expected one metainfo file, found: ${metainfos[*]}"
metainfo=${metainfos[0]}
appstreamcli validate --pedantic --no-net "$metainfo" || fail "the metainfo does not validate"
[[ $(basename "$metainfo") == test.velquo_game.velquo.metainfo.xml ]] ||
    fail "the metainfo's name does not come from the home page: $(basename "$metainfo")"
grep -q '<launchable type="desktop-id">velquo.desktop</launchable>' "$metainfo" ||
    fail "the metainfo does not name the desktop entry"
for shot in "$source_dir"/docs/screenshots/*.png; do
    grep -q "<image>${homepage}screenshots/$(basename "$shot")</image>" "$metainfo" ||
        fail "the metainfo does not show $(basename "$shot")"
done

# The symbols in velquo-dbgsym are those of the stripped game in the .deb.
build_id=$(readelf -n "$game" | sed -n 's/.*Build ID: //p')
dpkg-deb --extract "$ddeb" "$scratch/dbgsym"
symbols=$scratch/dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
[[ -f $symbols ]] || fail "no debug symbols for build id $build_id"
readelf -S "$symbols" | grep -q '\.debug_info' || fail "the debug symbols hold no debug information"

# --- The installed game answers and paints its window under Xvfb -------------------------
[[ $(env -u DISPLAY -u WAYLAND_DISPLAY "$game" --version) == "velquo 1.0.0" ]] ||
    fail "the installed game does not tell its version"

x_server_pid='' game_pid=''
trap 'kill $x_server_pid $game_pid 2>/dev/null || true' EXIT
# shellcheck source=SCRIPTDIR/../../scripts/private_x_server.sh
source "$source_dir/scripts/private_x_server.sh"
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
kill "$game_pid"
wait "$game_pid" 2>/dev/null || true
game_pid=''

# --- Purged, it leaves nothing behind but dpkg's own records ------------------------------
dpkg_root --purge velquo >>"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg could not purge the package"; }
left=$(find "$root" -mindepth 1 -not -path "$root/var" -not -path "$root/var/lib" \
    -not -path "$root/var/lib/dpkg" -not -path "$root/var/lib/dpkg/*" \
    -not -path "$root/var/log" -not -path "$root/var/log/dpkg.log")
[[ -z $left ]] || fail "purging the package left behind: $left"
[[ -z $(find "$root/var/lib/dpkg/info" -name 'velquo.*') ]] || fail "dpkg still keeps velquo's lists"
echo "the package passed lintian, installed, started and painted its window ($colours colours), and purged cleanly"
