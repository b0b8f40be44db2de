# What a build packed as a Debian package needs before any target: who answers for the
# package, where the game lives on the web, and Debian's hardening flags.

# Stops configuring when the setting `name` names a host kept for examples in documents: a
# package that players install must not point them at an address that never answers. (The
# package test builds its own with hosts under .test, the name kept for tests.)
function(velquo_require_real_host name host)
    if(host MATCHES "(^|\\.)(example|invalid|localhost)$"
       OR host MATCHES "(^|\\.)example\\.(com|net|org)$")
        message(FATAL_ERROR "${name} names '${host}', a host kept for examples "
                            "that never answers")
    endif()
endfunction()

# The package's maintainer: by default the packager that DEBFULLNAME and DEBEMAIL name, as
# Debian's own packaging tools read them. There is no shared address to fall back on.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
    set(maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
endif()
set(VELQUO_PACKAGE_MAINTAINER "${maintainer}" CACHE STRING
    "The package's maintainer, 'Name <mail address>' (default: DEBFULLNAME <DEBEMAIL>)")
if(NOT VELQUO_PACKAGE_MAINTAINER MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@([A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+)>$")
    message(FATAL_ERROR "VELQUO_PACKAGE_MAINTAINER must be 'Name <mail address>' (or set "
                        "DEBFULLNAME and DEBEMAIL), got '${VELQUO_PACKAGE_MAINTAINER}'")
endif()
velquo_require_real_host(VELQUO_PACKAGE_MAINTAINER "${CMAKE_MATCH_1}")

# The package's home page: by default the maker's home page that "HP" opens.
set(VELQUO_PACKAGE_HOMEPAGE "${VELQUO_HOME_PAGE_ADDRESS}" CACHE STRING
    "The package's Homepage, an absolute http(s) address (default: VELQUO_HOME_PAGE_ADDRESS)")
velquo_require_web_address(VELQUO_PACKAGE_HOMEPAGE)
string(REGEX MATCH "^https?://([^/:]+)" _ "${VELQUO_PACKAGE_HOMEPAGE}")
string(TOLOWER "${CMAKE_MATCH_1}" homepage_host)
velquo_require_real_host(VELQUO_PACKAGE_HOMEPAGE "${homepage_host}")

# Software centres show the pictures of docs/screenshots from the web, never from the package.
string(REGEX REPLACE "/+$" "" homepage_base "${VELQUO_PACKAGE_HOMEPAGE}")
set(VELQUO_PACKAGE_SCREENSHOTS "${homepage_base}/screenshots/" CACHE STRING
    "The address under which docs/screenshots/*.png are published (default: the home page's screenshots/)")
velquo_require_web_address(VELQUO_PACKAGE_SCREENSHOTS)
if(NOT VELQUO_PACKAGE_SCREENSHOTS MATCHES "/$")
    message(FATAL_ERROR "VELQUO_PACKAGE_SCREENSHOTS must end with '/', "
                        "got '${VELQUO_PACKAGE_SCREENSHOTS}'")
endif()

# The software centres' name for the game, which must never change once published: the home
# page's host reversed, as AppStream asks, then the game's name. A host may hold hyphens and
# labels that start with a digit, an AppStream id neither: as AppStream advises, a hyphen
# becomes an underscore and such a label starts with one.
string(REGEX REPLACE "^www\\." "" id_host "${homepage_host}")
string(REPLACE "-" "_" id_host "${id_host}")
string(REPLACE "." ";" labels "${id_host}")
list(TRANSFORM labels REPLACE "^([0-9])" "_\\1")
list(REVERSE labels)
list(APPEND labels velquo)
list(JOIN labels "." VELQUO_METAINFO_ID)

# The release's date, from the top entry of the changelog, which must be this version's.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog.in changelog)
list(GET changelog 0 top)
if(NOT top MATCHES "^velquo \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog.in starts with '${top}', not version ${PROJECT_VERSION}")
endif()
list(FILTER changelog INCLUDE REGEX "^ -- ")
list(GET changelog 0 signature)
if(NOT signature MATCHES "  ([A-Z][a-z][a-z], ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) [0-9:]+ [+-][0-9]+)$")
    message(FATAL_ERROR "packaging/changelog.in's top entry has no date: '${signature}'")
endif()
# Sources without their history date the package's files from that entry, as Debian's own
# package builds do (packaging/source_date.cmake).
execute_process(COMMAND date -u -d "${CMAKE_MATCH_1}" +%s OUTPUT_VARIABLE VELQUO_RELEASE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(day ${CMAKE_MATCH_2})
set(year ${CMAKE_MATCH_4})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months "${CMAKE_MATCH_3}" month)
math(EXPR month "${month} + 1")
if(month LESS 10)
    set(month "0${month}")
endif()
set(VELQUO_RELEASE_DATE "${year}-${month}-${day}")

# Debian's build flags with every hardening feature on: position-independent, read-only
# relocations bound at start, fortified string functions, stack protection. The game's own
# build type adds only -DNDEBUG to them.
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                dpkg-buildflags --get ${kind}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE dpkg_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
string(APPEND CMAKE_CXX_FLAGS " ${dpkg_CPPFLAGS} ${dpkg_CXXFLAGS}")
# dpkg-buildflags names the source folder "." in the debug symbols; the build folder, wherever
# it is, becomes "./build", so that no packager's folders end up in the .ddeb (GCC takes the
# last map that fits, so this one wins for a build folder inside the sources).
string(APPEND CMAKE_CXX_FLAGS " -ffile-prefix-map=${PROJECT_BINARY_DIR}=./build")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${dpkg_LDFLAGS}")
