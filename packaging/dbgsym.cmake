# Run by cpack once the packages are written: mends the debug-symbol package that CPack 3.25
# splits from the game, so that it is laid out as Debian's own -dbgsym packages are. CPack
# lists its file in md5sums by the absolute path of its staging folder, marks the symbols
# executable and gives the package no copyright or changelog; Debian's point from
# usr/share/doc/velquo-dbgsym to the game's own, which the package depends on.
set(ddebs ${CPACK_PACKAGE_FILES})
list(FILTER ddebs INCLUDE REGEX "-dbgsym_[^/]*\.ddeb$")
foreach(ddeb IN LISTS ddebs)
    set(tree "${CPACK_TOPLEVEL_DIRECTORY}/dbgsym-mend")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb --raw-extract "${ddeb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB_RECURSE symbols RELATIVE "${tree}" "${tree}/usr/*")
    set(md5sums "")
    foreach(path IN LISTS symbols)
        file(CHMOD "${tree}/${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
        file(MD5 "${tree}/${path}" sum)
        string(APPEND md5sums "${sum}  ${path}\n")
    endforeach()
    file(WRITE "${tree}/DEBIAN/md5sums" "${md5sums}")
    file(MAKE_DIRECTORY "${tree}/usr/share/doc")
    file(CREATE_LINK velquo "${tree}/usr/share/doc/velquo-dbgsym" SYMBOLIC)
    execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${ddeb}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${tree}")
endforeach()
