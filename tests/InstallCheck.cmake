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
          share/icons/hicolor/scalable/apps/${id}.svg)
    if(NOT EXISTS "${STAGING}/${f}")
        message(FATAL_ERROR "not installed: ${f}")
    endif()
endforeach()

# Each icon is as large as the folder it lies in says (the PNG header's
# width and height), and the scalable one renders.
foreach(size 16 22 24 32 48 64 128 256)
    set(png "${STAGING}/share/icons/hicolor/${size}x${size}/apps/${id}.png")
    if(NOT EXISTS "${png}")
        message(FATAL_ERROR "not installed: ${png}")
    endif()
    file(READ "${png}" header OFFSET 16 LIMIT 8 HEX)
    math(EXPR hex "${size}" OUTPUT_FORMAT HEXADECIMAL)
    string(REPLACE "0x" "" hex "${hex}")
    string(LENGTH "${hex}" n)
    math(EXPR pad "8 - ${n}")
    string(REPEAT "0" ${pad} zeros)
    if(NOT header STREQUAL "${zeros}${hex}${zeros}${hex}")
        message(FATAL_ERROR "${png} is not ${size}x${size}: ${header}")
    endif()
endforeach()
execute_process(COMMAND rsvg-convert -w 256 -h 256 -o "${STAGING}/icon.png"
                        "${STAGING}/share/icons/hicolor/scalable/apps/${id}.svg"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc OR NOT EXISTS "${STAGING}/icon.png")
    message(FATAL_ERROR "the scalable icon does not render: ${err}")
endif()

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
