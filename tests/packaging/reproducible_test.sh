#!/usr/bin/env bash
# Builds the same sources once more in another folder and compares the two builds byte for
# byte, naming every file, archive member or file inside a member that differs.
#
#   reproducible_test.sh package <source dir> <scratch dir> <folder holding the first .deb and .ddeb>
#   reproducible_test.sh site <source dir> <scratch dir> <the first build's site folder>
#
# The other folder is a clone of the sources' last commit, with every file of the sources that
# git does not ignore written over it afresh (so uncommitted work is compared too, and each
# file carries a time other than its original's), at another path of another length.
set -euo pipefail
kind=$1 source_dir=$(cd "$2" && pwd) scratch=$(mkdir -p "$3" && cd "$3" && pwd) first=$(cd "$4" && pwd)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$scratch"
copy=$scratch/another-folder/velquo
mkdir -p "$copy"
git clone --quiet --no-local --no-checkout "$source_dir" "$copy"
(
    cd "$source_dir"
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do
            if [[ -e $f || -L $f ]]; then printf '%s\0' "$f"; fi
        done |
        tar --null -T - -cf -
) | tar -C "$copy" -xmf -

# Names what differs between two trees: files only in one, and files whose bytes differ.
compare_trees() {
    local one=$1 two=$2 what=$3
    diff <(cd "$one" && find . | sort) <(cd "$two" && find . | sort) |
        sed -n "s|^< \./\(.*\)|  $what: \1 only in the first|p; s|^> \./\(.*\)|  $what: \1 only in the second|p" || true
    diff -rq --no-dereference "$one" "$two" | sed -n "s|^Files $one/\(.*\) and .* differ$|  $what: \1 differs|p" || true
}

# Names what differs between two Debian packages: the ar members, then inside the control
# and data archives each member's mode, owner, time and order, and each file's bytes.
compare_debs() {
    local one=$1 two=$2 where=$scratch/unpacked/${1##*/}
    cmp -s "$one" "$two" && return 0
    echo "$(basename "$one") differs between the two folders:"
    local side member
    for side in one two; do
        mkdir -p "$where/$side"
        (cd "$where/$side" && ar x "${!side}")
    done
    diff <(ar tv "$one") <(ar tv "$two") | sed 's/^/  ar listing: /' || true
    for member in $(ar t "$one"); do
        cmp -s "$where/one/$member" "$where/two/$member" && continue
        echo "  $member differs"
        [[ $member == *.tar* ]] || continue
        # Modes, owners, times and order, as the first lines of the two listings' difference.
        diff <(tar -tvf "$where/one/$member" --full-time) <(tar -tvf "$where/two/$member" --full-time) |
            head -n 8 | sed "s/^/  $member listing: /" || true
        for side in one two; do
            mkdir -p "$where/$side.$member.d"
            tar -C "$where/$side.$member.d" -xf "$where/$side/$member"
        done
        compare_trees "$where/one.$member.d" "$where/two.$member.d" "$member"
    done
    if command -v diffoscope >/dev/null; then
        echo "  (diffoscope $one $two shows every difference)"
    fi
    return 1
}

case $kind in
    package)
        # shellcheck source=SCRIPTDIR/test_package.sh
        source "$source_dir/tests/packaging/test_package.sh"
        build_test_package "$copy" "$scratch/pack" >"$scratch/build.log" 2>&1 ||
            { cat "$scratch/build.log"; fail "the package did not build in $copy"; }
        same=true
        for p in velquo_1.0.0_amd64.deb velquo-dbgsym_1.0.0_amd64.ddeb; do
            [[ -f $first/$p ]] || fail "the first build made no $p in $first"
            compare_debs "$first/$p" "$scratch/pack/$p" || same=false
        done
        $same || fail "the same sources packed in two folders give different packages (above)"
        echo "the .deb and the .ddeb from $source_dir and from $copy are byte for byte the same"
        ;;
    site)
        site=$scratch/site
        # emscripten's prebuilt libraries are the same in any folder: the copy's cache links to
        # the first build's files rather than copying 750 MB.
        if [[ -d $source_dir/build/web/emcache ]]; then
            mkdir -p "$copy/build/web"
            cp -al "$source_dir/build/web/emcache" "$copy/build/web/emcache"
        fi
        (cd "$copy" && scripts/build_web.sh "$site") >"$scratch/build.log" 2>&1 ||
            { cat "$scratch/build.log"; fail "the site did not build in $copy"; }
        differences=$(compare_trees "$first" "$site" site)
        [[ -z $differences ]] ||
            fail "the same sources give different sites in two folders:"$'\n'"$differences"
        echo "the sites from $source_dir and from $copy are byte for byte the same"
        ;;
    *)
        echo "usage: reproducible_test.sh package|site SOURCE SCRATCH FIRST" >&2
        exit 2
        ;;
esac
