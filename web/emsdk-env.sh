# shellcheck shell=bash
# Sourced by the wasm build's scripts: the environment Debian's emscripten
# runs in, and a stand-in for the SDK folder Qt's CMake files look for (Qt
# reads $EMSDK/.emscripten for the compiler's folder and asks emcc there
# for its version): that file and links to Debian's tools, made again at
# every use, which costs nothing. Sets:
#   cache                        the cache root
#   EMSDK                        the SDK folder
#   TIVLON_EMCC_VERSION          emcc's version, e.g. 3.1.6
#   TIVLON_EMSCRIPTEN_TOOLCHAIN  Debian's Emscripten.cmake

cache=${TIVLON_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tivlon}

# emcc is Python: Debian's own python3, not a shim earlier on PATH that
# costs a start-up at each of the thousands of compiler calls.
export EMSDK_PYTHON=/usr/bin/python3
# emscripten's optimiser is a node script that needs acorn, which Debian
# keeps beside its own node; a node from elsewhere must be told where.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

TIVLON_EMCC_VERSION=$(emcc --version | sed -n '1s/.* \([0-9][0-9.]*\).*/\1/p') || true
TIVLON_EMSCRIPTEN_TOOLCHAIN=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
if [ -z "$TIVLON_EMCC_VERSION" ] || [ ! -f "$TIVLON_EMSCRIPTEN_TOOLCHAIN" ]; then
    echo "emscripten: emcc ($(command -v emcc || echo "not on PATH")) named no version, or" \
        "$TIVLON_EMSCRIPTEN_TOOLCHAIN is missing: the package emscripten is not installed whole" >&2
    exit 1
fi

export EMSDK=$cache/emsdk-$TIVLON_EMCC_VERSION
mkdir -p "$EMSDK/emscripten"
echo "EMSCRIPTEN_ROOT = emsdk_path + '/emscripten'" >"$EMSDK/.emscripten"
for tool in emcc em++ emar emranlib; do
    ln -sfn "/usr/bin/$tool" "$EMSDK/emscripten/$tool"
done
