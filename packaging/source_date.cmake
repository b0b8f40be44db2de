# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE): every time in the packages, each
# file's and each archive's, is the moment of the sources they were built from, never of the
# build, so that the same commit packs to the same bytes in any folder on any day. That moment
# is the last commit's, or, for sources without their history, the changelog's top entry.
# A SOURCE_DATE_EPOCH that the packager sets wins, as in Debian's own package builds; dpkg-deb
# (packaging/dbgsym.cmake) reads it too.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    # Only the game's own history counts: sources unpacked inside some other repository have
    # none, and an empty prefix says the folder is the top of its repository.
    execute_process(COMMAND git -C "${CPACK_VELQUO_SOURCE_DIR}" rev-parse --show-prefix
                    RESULT_VARIABLE not_top OUTPUT_VARIABLE prefix ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(epoch ${CPACK_VELQUO_RELEASE_EPOCH})
    if(not_top EQUAL 0 AND prefix STREQUAL "")
        execute_process(COMMAND git -C "${CPACK_VELQUO_SOURCE_DIR}" log -1 --format=%ct
                        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
