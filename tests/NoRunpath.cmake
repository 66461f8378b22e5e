# Fails when an ELF file names any library search path of its own: a
# RUNPATH or RPATH entry, an empty one meaning the current folder.
function(tivlon_check_no_runpath file)
    execute_process(COMMAND readelf -d "${file}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(rc OR NOT out MATCHES "NEEDED")
        message(FATAL_ERROR "readelf -d ${file}: ${err}")
    endif()
    string(REGEX MATCHALL "\\((RUNPATH|RPATH)\\)[^\n]*" paths "${out}")
    if(paths)
        message(FATAL_ERROR "${file} searches its own paths: ${paths}")
    endif()
endfunction()
