#!/usr/bin/env bash
# Sourced by the package's tests: how they build and pack the game, as a packager would, with
# the tests' own identity, so that every build of it is made alike.
#
#   build_test_package <source dir> <pack dir>   # builds in <source dir>/build/package-test

# Hosts under .test are kept for tests, so this package can never be taken for a real one.
# shellcheck disable=SC2034 # the tests check the package's fields against these
maintainer='Velquo package test <package-test@velquo.test>'
# A host with a hyphen, which the software centres' id may not hold.
# shellcheck disable=SC2034
homepage=https://velquo-game.test/

build_test_package() {
    local source_dir=$1 pack=$2
    (
        cd "$source_dir" || exit
        # A folder left by a build with another generator cannot be configured again with Ninja's.
        grep -qsx 'CMAKE_GENERATOR:INTERNAL=Ninja' build/package-test/CMakeCache.txt ||
            rm -rf build/package-test
        # Built as a packager builds it, without precompiled headers: GCC's differ from run to
        # run, and with them the debug symbols and the build id of two builds of one commit.
        cmake --preset package -B build/package-test -DVELQUO_HOME_PAGE_ADDRESS="$homepage" \
            -DVELQUO_PACKAGE_MAINTAINER="$maintainer" -DVELQUO_PRECOMPILE_HEADERS=OFF &&
            cmake --build build/package-test --parallel "$(nproc)" &&
            cpack --config build/package-test/CPackConfig.cmake -B "$pack"
    )
}
