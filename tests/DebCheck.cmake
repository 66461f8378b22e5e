# Makes the .deb as Debian would (./build.sh deb) and checks it as a
# packager does: lintian, pedantic, with no tag left (errors, warnings,
# info and pedantic ones) that is not overridden with its reason; the
# dependencies, Qt's libraries as found from the binary and the fonts the
# program draws with; the files; and a hardened, stripped binary that
# searches no library paths of its own.
#   cmake -DSOURCE_DIR=... -P DebCheck.cmake
execute_process(COMMAND "${SOURCE_DIR}/build.sh" deb WORKING_DIRECTORY "${SOURCE_DIR}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc)
    message(FATAL_ERROR "./build.sh deb: ${out}")
endif()
file(GLOB debs "${SOURCE_DIR}/build-deb/deb/*.deb")
list(LENGTH debs n)
if(NOT n EQUAL 1)
    message(FATAL_ERROR "expected one package, found: ${debs}")
endif()

execute_process(COMMAND lintian --pedantic --display-info --fail-on error,warning,info,pedantic ${debs}
                RESULT_VARIABLE rc OUTPUT_VARIABLE tags ERROR_QUIET)
if(rc)
    message(FATAL_ERROR "lintian:\n${tags}")
endif()
# Every override says why, in the comment above it; a blank line ends a
# comment's reach.
file(READ "${SOURCE_DIR}/data/debian/lintian-overrides" text)
string(REPLACE "\n" ";" lines "${text}")
set(reason FALSE)
foreach(line IN LISTS lines)
    if(line MATCHES "^#")
        set(reason TRUE)
    elseif(line MATCHES "[^ ]")
        if(NOT reason)
            message(FATAL_ERROR "lintian override without a reason: ${line}")
        endif()
    else()
        set(reason FALSE)
    endif()
endforeach()

execute_process(COMMAND dpkg-deb --field ${debs} Depends OUTPUT_VARIABLE depends)
foreach(p libqt6widgets6 libqt6gui6 libqt6core6 libc6 fonts-liberation2)
    if(NOT depends MATCHES "(^|, )${p}( |,|$)")
        message(FATAL_ERROR "${p} is missing from Depends: ${depends}")
    endif()
endforeach()
execute_process(COMMAND dpkg-deb --field ${debs} Recommends OUTPUT_VARIABLE recommends OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT recommends STREQUAL "qt6-wayland")
    message(FATAL_ERROR "Recommends: ${recommends}")
endif()
execute_process(COMMAND dpkg-deb --contents ${debs} OUTPUT_VARIABLE contents)
foreach(f ./usr/bin/tivlon ./usr/share/applications/ru.tivlon.tivlon.desktop
          ./usr/share/metainfo/ru.tivlon.tivlon.metainfo.xml ./usr/share/man/man1/tivlon.1.gz
          ./usr/share/doc/tivlon/copyright ./usr/share/doc/tivlon/changelog.gz
          ./usr/share/icons/hicolor/16x16/apps/ru.tivlon.tivlon.png
          ./usr/share/icons/hicolor/scalable/apps/ru.tivlon.tivlon.svg)
    string(FIND "${contents}" "${f}" at)
    if(at LESS 0)
        message(FATAL_ERROR "${f} is missing from the package")
    endif()
endforeach()

set(root "${SOURCE_DIR}/build-deb/deb/root")
file(REMOVE_RECURSE "${root}")
execute_process(COMMAND dpkg-deb -x ${debs} "${root}")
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
message(STATUS "${debs}: Depends: ${depends}lintian: ${tags}")
