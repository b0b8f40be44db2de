#!/usr/bin/env bash
# Configures the package preset with settings a packager might get wrong, and checks that each
# stops the configure with a message naming the setting; then that good ones pass and give the
# software centres' name for the game from the home page.
#
#   settings_test.sh <source dir> <scratch dir>
set -euo pipefail
source_dir=$1 scratch=$2
cd "$source_dir"

failures=0
configure() {
    rm -rf "$scratch"
    env -u DEBFULLNAME -u DEBEMAIL cmake --preset package -B "$scratch" "$@" >"$scratch.log" 2>&1
}

good='Ann Other <ann@velquo.org>'
# setting=value | what the error says
cases=(
    "VELQUO_PACKAGE_MAINTAINER=|VELQUO_PACKAGE_MAINTAINER must be 'Name <mail address>'"
    "VELQUO_PACKAGE_MAINTAINER=ann@velquo.org|VELQUO_PACKAGE_MAINTAINER must be 'Name <mail address>'"
    "VELQUO_PACKAGE_MAINTAINER=Ann <ann@localhost>|VELQUO_PACKAGE_MAINTAINER must be 'Name <mail address>'"
    "VELQUO_PACKAGE_MAINTAINER=Ann <ann@velquo.example>|VELQUO_PACKAGE_MAINTAINER names 'velquo.example'"
    "VELQUO_PACKAGE_MAINTAINER=Ann <ann@example.org>|VELQUO_PACKAGE_MAINTAINER names 'example.org'"
    "VELQUO_PACKAGE_HOMEPAGE=ftp://velquo.org/|VELQUO_PACKAGE_HOMEPAGE must be an absolute http or https address"
    "VELQUO_PACKAGE_HOMEPAGE=https://WWW.Example.COM/velquo|VELQUO_PACKAGE_HOMEPAGE names 'www.example.com'"
    "VELQUO_PACKAGE_SCREENSHOTS=https://velquo.org/shots|VELQUO_PACKAGE_SCREENSHOTS must end with '/'"
)
for c in "${cases[@]}"; do
    setting=${c%%|*} message=${c#*|}
    # The home page the game opens by default is an example address itself, so every case
    # but the one about the home page names a real one.
    if configure -DVELQUO_PACKAGE_MAINTAINER="$good" -DVELQUO_PACKAGE_HOMEPAGE=https://velquo.org/ \
        -D"$setting"; then
        echo "FAIL: -D$setting configured" >&2
        failures=$((failures + 1))
    elif ! tr -s ' \n' ' ' <"$scratch.log" | grep -qF "$message"; then
        echo "FAIL: -D$setting did not say: $message" >&2
        cat "$scratch.log" >&2
        failures=$((failures + 1))
    fi
done

# Nothing set: the package's maintainer is the packager that DEBFULLNAME and DEBEMAIL name,
# its home page the one "HP" opens, and the software centres' name comes from that host.
rm -rf "$scratch"
if ! DEBFULLNAME='Ann Other' DEBEMAIL=ann@velquo.org \
    cmake --preset package -B "$scratch" -DVELQUO_HOME_PAGE_ADDRESS=https://www.Velquo.org/play/ \
    >"$scratch.log" 2>&1; then
    cat "$scratch.log" >&2
    echo "FAIL: good settings did not configure" >&2
    exit 1
fi
setting() { sed -n "s/^$1:STRING=//p" "$scratch/CMakeCache.txt"; }
[[ $(setting VELQUO_PACKAGE_MAINTAINER) == "$good" ]] ||
    { echo "FAIL: maintainer is '$(setting VELQUO_PACKAGE_MAINTAINER)'" >&2; failures=$((failures + 1)); }
[[ $(setting VELQUO_PACKAGE_SCREENSHOTS) == https://www.Velquo.org/play/screenshots/ ]] ||
    { echo "FAIL: screenshots at '$(setting VELQUO_PACKAGE_SCREENSHOTS)'" >&2; failures=$((failures + 1)); }
[[ -f $scratch/packaging/documents/org.velquo.velquo.metainfo.xml ]] ||
    { echo "FAIL: metainfo is $(ls "$scratch/packaging/documents")" >&2; failures=$((failures + 1)); }

# A host with hyphens and a label that starts with a digit still gives a valid AppStream id.
rm -rf "$scratch"
DEBFULLNAME='Ann Other' DEBEMAIL=ann@velquo.org \
    cmake --preset package -B "$scratch" -DVELQUO_HOME_PAGE_ADDRESS=https://games.3d-retro.org/ \
    >"$scratch.log" 2>&1 || { cat "$scratch.log" >&2; echo "FAIL: a hyphenated host did not configure" >&2; exit 1; }
[[ -f $scratch/packaging/documents/org._3d_retro.games.velquo.metainfo.xml ]] ||
    { echo "FAIL: metainfo is $(ls "$scratch/packaging/documents")" >&2; failures=$((failures + 1)); }
rm -rf "$scratch" "$scratch.log"
((failures == 0))
