# shellcheck shell=bash disable=SC2034 # what it sets is read by the scripts that source it
# The build of a Qt for another platform from the qtbase source Debian ships,
# sourced by windows/build-qt.sh and web/build-qt.sh: each names its options
# and its cache key, and calls these in turn:
#   qt_start NAME PREFIX   ends the script at once where PREFIX is complete;
#                          else fetches the source ($src) into a work folder
#   qt_build TREE TOOLCHAIN DETAILS   configures, builds and installs
#   qt_finish              marks PREFIX complete and prints it
# Progress and failures go to standard error, a failure with its log.
# Sets cache, jobs, version, upstream and qt_unused_features.
qt_tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tools/qt-unused-features.sh
. "$qt_tools/qt-unused-features.sh"
# shellcheck source=tools/logged.sh
. "$qt_tools/logged.sh"
cache=${TIVLON_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tivlon}
jobs=$(nproc)
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
upstream=${version%-*}

qt_name='' prefix='' work='' src=''

qt_start() { # name, prefix
    qt_name=$1 prefix=$2
    if [ -f "$prefix/.complete" ]; then
        echo "$qt_name: cached in $prefix" >&2
        echo "$prefix"
        exit 0
    fi
    work=$prefix.work
    rm -rf "$work" "$prefix"
    mkdir -p "$work"
    src=$("$qt_tools/qtbase-source.sh" "$version")
}

# shellcheck disable=SC2154 # options: the calling script's
qt_configure() ( # tree, toolchain file
    cd "$work/build" && "$1/configure" -prefix "$prefix" "${options[@]}" -- \
        -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$2" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
)

qt_build() { # source tree, toolchain file, what the progress line adds
    local start=$SECONDS
    echo "$qt_name: configuring ($3)" >&2
    mkdir -p "$work/build"
    logged "$qt_name" "$work/configure.log" configure qt_configure "$1" "$2"
    echo "$qt_name: configured in $((SECONDS - start)) s" >&2
    start=$SECONDS
    logged "$qt_name" "$work/build.log" build cmake --build "$work/build" --parallel "$jobs"
    logged "$qt_name" "$work/install.log" install cmake --install "$work/build"
    echo "$qt_name: built and installed in $((SECONDS - start)) s ($(du -sh "$prefix" | cut -f1))" >&2
}

qt_finish() {
    touch "$prefix/.complete"
    rm -rf "$work"
    echo "$prefix"
}
