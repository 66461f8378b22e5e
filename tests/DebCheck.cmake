# Makes the packages as Debian would (./build.sh deb: dpkg-buildpackage
# from debian/ in a clean Debian 12 chroot) and checks them as a packager does: lintian, pedantic, on
# the .changes, source and binary alike, with no tag left (errors,
# warnings, info and pedantic ones); the dependencies, Qt's libraries as
# found from the binary and the packages the program reads at run time;
# the files; a hardened, stripped binary that searches no library paths of
# its own; and a second build, from another copy of the tree in another
# folder, that makes the very same .deb.
#   cmake -DSOURCE_DIR=... -P DebCheck.cmake
set(out "${SOURCE_DIR}/build-deb")
execute_process(COMMAND "${SOURCE_DIR}/build.sh" deb WORKING_DIRECTORY "${SOURCE_DIR}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(rc)
    message(FATAL_ERROR "./build.sh deb: ${said}")
endif()
foreach(kind "tivlon_*_amd64.deb" "tivlon-dbgsym_*_amd64.deb" "tivlon_*.dsc" "tivlon_*.tar.xz" "tivlon_*_amd64.changes")
    file(GLOB found "${out}/${kind}")
    list(LENGTH found n)
    if(NOT n EQUAL 1)
        message(FATAL_ERROR "expected one ${kind} in ${out}, found: ${found}")
    endif()
endforeach()
file(GLOB deb "${out}/tivlon_*_amd64.deb")
file(GLOB changes "${out}/tivlon_*_amd64.changes")

# Built without a maintainer given (DEBEMAIL unset) the packages name the
# placeholder, whose host takes no mail; only then are the two tags that
# say so let pass. The .changes and the -dbgsym package cannot carry
# overrides of their own, so they are named here.
execute_process(COMMAND dpkg-deb --field ${deb} Maintainer OUTPUT_VARIABLE maintainer OUTPUT_STRIP_TRAILING_WHITESPACE)
set(suppress)
if(maintainer MATCHES "<tivlon@localhost>$")
    set(suppress --suppress-tags bogus-mail-host,bogus-mail-host-in-debian-changelog)
endif()
execute_process(COMMAND lintian --pedantic --display-info --fail-on error,warning,info,pedantic ${suppress} ${changes}
                RESULT_VARIABLE rc OUTPUT_VARIABLE tags ERROR_QUIET)
if(rc)
    message(FATAL_ERROR "lintian:\n${tags}")
endif()

execute_process(COMMAND dpkg-deb --field ${deb} Depends OUTPUT_VARIABLE depends OUTPUT_STRIP_TRAILING_WHITESPACE)
foreach(p libqt6widgets6 libqt6gui6 libqt6core6 libc6 fonts-liberation2 qt6-translations-l10n)
    if(NOT depends MATCHES "(^|, )${p}( |,|$)")
        message(FATAL_ERROR "${p} is missing from Depends: ${depends}")
    endif()
endforeach()
execute_process(COMMAND dpkg-deb --field ${deb} Recommends OUTPUT_VARIABLE recommends OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT recommends STREQUAL "qt6-wayland")
    message(FATAL_ERROR "Recommends: ${recommends}")
endif()
execute_process(COMMAND dpkg-deb --contents ${deb} OUTPUT_VARIABLE contents)
foreach(f ./usr/bin/tivlon ./usr/share/applications/ru.tivlon.tivlon.desktop
          ./usr/share/metainfo/ru.tivlon.tivlon.metainfo.xml ./usr/share/man/man1/tivlon.1.gz
          ./usr/share/doc/tivlon/copyright ./usr/share/doc/tivlon/changelog.gz ./usr/share/doc/tivlon/README
          ./usr/share/icons/hicolor/16x16/apps/ru.tivlon.tivlon.png
          ./usr/share/icons/hicolor/scalable/apps/ru.tivlon.tivlon.svg)
    string(FIND "${contents}" "${f}" at)
    if(at LESS 0)
        message(FATAL_ERROR "${f} is missing from the package")
    endif()
endforeach()
# The user's README, not the developers', which links what the package
# does not ship.
if(contents MATCHES "/usr/share/doc/tivlon/README\\.md")
    message(FATAL_ERROR "the package carries the developers' README.md")
endif()

set(root "${out}/root")
file(REMOVE_RECURSE "${root}")
execute_process(COMMAND dpkg-deb -x ${deb} "${root}")
include(${CMAKE_CURRENT_LIST_DIR}/NoRunpath.cmake)
tivlon_check_no_runpath("${root}/usr/bin/tivlon")
execute_process(COMMAND readelf -d -l -S "${root}/usr/bin/tivlon" OUTPUT_VARIABLE elf)
foreach(mark "GNU_RELRO" "BIND_NOW" "PIE")
    if(NOT elf MATCHES "${mark}")
        message(FATAL_ERROR "the packaged binary lacks ${mark}")
    endif()
endforeach()
if(elf MATCHES "\\.symtab|\\.debug_")
    message(FATAL_ERROR "the packaged binary is not stripped")
endif()
# Qt's Russian texts come from qt6-translations-l10n, not from a copy.
file(READ "${root}/usr/bin/tivlon" binary HEX)
string(FIND "${binary}" "3cb86418caef9c95cd211cbf60a1bddd" magic) # what a .qm file starts with
if(NOT magic LESS 0)
    message(FATAL_ERROR "the packaged binary carries a Qt translation")
endif()

# ./build.sh deb built the same tree again in another folder, its tests
# left out, and found the same .deb byte for byte.
file(GLOB deb2 "${SOURCE_DIR}/build-deb-again/tivlon_*_amd64.deb")
execute_process(COMMAND cmp ${deb} ${deb2} RESULT_VARIABLE differ OUTPUT_VARIABLE said)
if(differ)
    message(FATAL_ERROR "two builds of the package differ: ${said}")
endif()
message(STATUS "${deb}: Depends: ${depends}\nlintian: ${tags}")
