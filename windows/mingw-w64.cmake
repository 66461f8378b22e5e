# Cross-compiling for 64-bit Windows with Debian's MinGW-w64. The posix
# thread model is named on purpose: the win32 one lacks std::mutex and
# std::future, which Qt needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TIVLON_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TIVLON_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TIVLON_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TIVLON_MINGW}-windres)
set(CMAKE_AR ${TIVLON_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TIVLON_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_STRIP ${TIVLON_MINGW}-strip CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${TIVLON_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
