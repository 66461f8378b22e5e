# Makes the .deb and checks its dependencies: Qt's libraries as found from
# the binary, and the fonts the program draws with.
#   cmake -DBUILD_DIR=... -P DebCheck.cmake
execute_process(COMMAND cpack -G DEB -B "${BUILD_DIR}/deb" WORKING_DIRECTORY "${BUILD_DIR}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc)
    message(FATAL_ERROR "cpack: ${out}")
endif()
file(GLOB debs "${BUILD_DIR}/deb/tivlon_*.deb")
list(LENGTH debs n)
if(NOT n EQUAL 1)
    message(FATAL_ERROR "expected one package, found: ${debs}")
endif()
execute_process(COMMAND dpkg-deb --field ${debs} Depends OUTPUT_VARIABLE depends)
foreach(p libqt6widgets6 libqt6gui6 libqt6core6 libc6 fonts-liberation2)
    if(NOT depends MATCHES "(^|, )${p}( |,|$)")
        message(FATAL_ERROR "${p} is missing from Depends: ${depends}")
    endif()
endforeach()
execute_process(COMMAND dpkg-deb --contents ${debs} OUTPUT_VARIABLE contents)
foreach(f ./usr/bin/tivlon ./usr/share/applications/ru.tivlon.tivlon.desktop
          ./usr/share/metainfo/ru.tivlon.tivlon.metainfo.xml)
    string(FIND "${contents}" "${f}" at)
    if(at LESS 0)
        message(FATAL_ERROR "${f} is missing from the package")
    endif()
endforeach()
message(STATUS "${debs}: Depends: ${depends}")
