# Installs into a staging folder and validates what a desktop reads there:
# the program, the desktop entry, the AppStream metainfo and the icons.
#   cmake -DBUILD_DIR=... -DSTAGING=... -P InstallCheck.cmake
file(REMOVE_RECURSE "${STAGING}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${STAGING}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
    message(FATAL_ERROR "install failed")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/NoRunpath.cmake)
tivlon_check_no_runpath("${BUILD_DIR}/src/tivlon")
tivlon_check_no_runpath("${STAGING}/bin/tivlon")

set(id ru.tivlon.tivlon)
foreach(f bin/tivlon share/applications/${id}.desktop share/metainfo/${id}.metainfo.xml
          share/icons/hicolor/64x64/apps/${id}.png share/icons/hicolor/128x128/apps/${id}.png)
    if(NOT EXISTS "${STAGING}/${f}")
        message(FATAL_ERROR "not installed: ${f}")
    endif()
endforeach()

execute_process(COMMAND desktop-file-validate "${STAGING}/share/applications/${id}.desktop"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc OR out)
    message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()
file(STRINGS "${STAGING}/share/applications/${id}.desktop" name REGEX "^Name=" ENCODING UTF-8)
if(NOT name STREQUAL "Name=Тивлон")
    message(FATAL_ERROR "the desktop entry's name is ${name}")
endif()

execute_process(COMMAND appstreamcli validate --no-net --pedantic "${STAGING}/share/metainfo/${id}.metainfo.xml"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc)
    message(FATAL_ERROR "appstreamcli: ${out}")
endif()
message(STATUS "installed and valid: ${out}")
