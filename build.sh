#!/usr/bin/env bash
# Sets up a Debian 12 machine for Тивлон and builds it: run opens the
# window; test runs every test; deb makes the Debian package, or with arm64
# or armhf cross-builds it and checks it under emulation; deb-install ARCH
# tries an ARM package in a minimal system of its architecture (installed
# by apt, started, purged); windows builds and tests the Windows program
# with its zip and installer; web the browser edition's site in
# build-web/site/. Missing Debian packages are installed first, with sudo
# when not run as root. A stage that fails says so, after what failed.
set -euo pipefail
cd "$(dirname "$0")"

BUILD_PACKAGES=(cmake ninja-build ccache g++ qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev fontconfig fonts-liberation2 fonts-dejavu-core qt6-translations-l10n)
DEB_PACKAGES=(dpkg-dev debhelper file git perl xz-utils)
# Windows: MinGW-w64 with posix threads (Qt needs std::mutex and std::future),
# Qt's source unpacked by dpkg-source, Wine and a window manager for the
# tests, NSIS and zip for the packages.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix dpkg-dev xz-utils wine wine64 openbox nsis zip osslsigncode openssl)
# The browser edition: Debian's emscripten, patch for Qt's source,
# fontTools to cut the fonts, brotli for the site's files, rsvg-convert for
# the installed app's icons, and the three engines its tests run in:
# Chromium, Firefox ESR and WebKitGTK's WebDriver with its MiniBrowser, the
# last two in windows on Xvfb (node and npm run them, and npm brings their
# one package, puppeteer-core, with no browser of its own).
WEB_PACKAGES=(emscripten patch python3-fonttools brotli librsvg2-bin chromium firefox-esr webkit2gtk-driver xvfb dpkg-dev xz-utils nodejs)
# What a screen reader hears from the page, recorded on the tests' own
# accessibility bus.
WEB_PACKAGES+=(dbus at-spi2-core python3-pyatspi)
# Cross-building for ARM: mmdebstrap makes the build chroot, debootstrap the
# system the package is installed in; Xvfb, xdotool,
# xclip, ImageMagick and jq drive and compare the program under emulation.
CROSS_PACKAGES=(mmdebstrap debootstrap lintian xvfb xdotool xclip x11-utils imagemagick jq)
TEST_PACKAGES=(libxcb-xfixes0-dev xvfb xdotool xclip openbox x11-utils weston qt6-wayland librsvg2-bin desktop-file-utils appstream lintian "${DEB_PACKAGES[@]}")
# What a screen reader hears from the window, over the test's own AT-SPI bus.
TEST_PACKAGES+=(dbus at-spi2-core python3-pyatspi)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing ${missing[*]}"
        as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 update -q
        as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
    fi
}

stage_start=0 stage_name=''
stage() { stage_start=$SECONDS stage_name=$1; echo "== $1"; }
stage_done() { echo "== $1 took $((SECONDS - stage_start)) s"; stage_name=''; }
# Whatever ended the script inside a stage, the stage is named.
stage_failed() {
    local rc=$?
    [ "$rc" -eq 0 ] || [ -z "${stage_name:-}" ] || echo "== $stage_name: failed (status $rc)" >&2
}
trap stage_failed EXIT

# shellcheck source=tools/logged.sh
. tools/logged.sh
in_dir() ( cd "$1" && shift && "$@" )

# What the set-up script itself promises: without a display `run` says so
# in one line and fails at once, and `deb` makes a package that lintian and
# a packager's checks pass. They write outside build/ (build-deb/) and may
# call apt, so they run here, not under ctest.
setup_checks() {
    local out rc=0
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY ./build.sh run 2>&1) || rc=$?
    if [ "$rc" -eq 0 ] || [ "$(printf '%s\n' "$out" | wc -l)" -ne 1 ] || ! grep -q xvfb-run <<<"$out"; then
        echo "./build.sh run without a display, status $rc: $out"
        return 1
    fi
    cmake -DSOURCE_DIR="$PWD" -P tests/DebCheck.cmake
}

# A failing test fails `./build.sh test`: a run that names one test and asks
# it to fail must end with an error where that test fails, before the
# sanitizer stages begin.
failing_test_check() {
    local out rc=0
    out=$(TIVLON_TESTS='^failing_on_request$' TIVLON_FAIL_ON_REQUEST=1 ./build.sh test 2>&1) || rc=$?
    if [ "$rc" -eq 0 ] || ! grep -q 'failing_on_request (Failed)' <<<"$out" ||
        grep -q '^== sanitizer' <<<"$out"; then
        echo "./build.sh test with a test that fails ended with status $rc:"
        printf '%s\n' "$out"
        return 1
    fi
}

# The tests of one build, by preset; TIVLON_TESTS, a regular expression,
# runs only the tests it names, whatever their labels.
run_tests() {
    local args=(--preset "$1" -j "$(nproc)")
    [ -z "${TIVLON_TESTS:-}" ] || args+=(-R "$TIVLON_TESTS" -LE '^$')
    ctest "${args[@]}"
}

# The Build-Depends of debian/control that are not installed yet.
install_build_depends() {
    local said unmet
    # It fails when some are missing, which is what it is asked.
    said=$(dpkg-checkbuilddeps 2>&1) || true
    unmet=$(sed -n 's/.*Unmet build dependencies: //p' <<<"$said" | sed 's/([^)]*)//g')
    # shellcheck disable=SC2086 # one package a word
    [ -z "$unmet" ] || install_missing $unmet
}

# A copy of the checkout with its uncommitted changes, without what builds
# and tools leave in it, in OUT/tivlon-VERSION, OUT made anew; the
# maintainer from DEBFULLNAME and DEBEMAIL, as Debian's tools take them.
# Prints the copy's path.
deb_tree() { # out
    local out=$1 version src placeholder maintainer
    version=$(dpkg-parsechangelog -l debian/changelog -S Version)
    src=$out/tivlon-$version
    rm -rf "$out"
    mkdir -p "$src"
    git ls-files -z --cached --others --exclude-standard |
        grep -zv -e '^web/node_modules/' |
        tar -c --null --no-recursion --ignore-failed-read -T - 2>/dev/null | tar -x -C "$src"
    placeholder="Тивлон developers <tivlon@localhost>"
    if [ -n "${DEBEMAIL:-}" ]; then
        case $DEBEMAIL in
        *"<"*) maintainer=$DEBEMAIL ;;
        *) maintainer="${DEBFULLNAME:-Тивлон developers} <$DEBEMAIL>" ;;
        esac
        # Given literally, whatever characters the setting holds.
        OLD=$placeholder NEW=$maintainer perl -pi -e 's/\Q$ENV{OLD}\E/$ENV{NEW}/g' \
            "$src/debian/control" "$src/debian/changelog"
    else
        echo "build.sh: DEBEMAIL is unset, so the package names the placeholder maintainer $placeholder;" \
             "set DEBFULLNAME and DEBEMAIL to name a real one" >&2
    fi
    echo "$src"
}

# The binary packages for an ARM architecture, cross-built with Debian's
# cross toolchain in a bookworm chroot (cross/chroot.sh) into
# ${TIVLON_DEB_DIR:-build-deb-ARCH}/, and checked: the unit tests under
# qemu-user, lintian, a second build that makes the same .deb, and the
# program under emulation against the build machine's.
cross_deb() { # arch
    local arch=$1 out src again root total=$SECONDS
    stage "setup"
    install_missing "${BUILD_PACKAGES[@]}" "${DEB_PACKAGES[@]}" "${CROSS_PACKAGES[@]}"
    stage_done "setup"

    stage "chroot for $arch"
    root=$(cached "chroot-$arch" cross/chroot.sh "$arch")
    stage_done "chroot for $arch"

    stage "cross build and unit tests under qemu-user"
    out=${TIVLON_DEB_DIR:-build-deb-$arch}
    src=$(deb_tree "$out")
    out=$(cd "$out" && pwd)
    logged build.sh "$out/build.log" "dpkg-buildpackage -a $arch in the chroot" cross/run-in.sh "$root" --bind "$out" /build -- sh -c \
        "cd /build/${src##*/} && dpkg-buildpackage -a $arch -Pcross -B -us -uc -j$(nproc)"
    # What ctest ran and skipped, with the reasons the skipped ones give.
    grep -E 'tests passed|did not run|\(Skipped\)' "$out/build.log" || true
    grep -h 'skipped under' "$src"/obj-*/Testing/Temporary/LastTest.log | sort -u || true
    ls "$out"/*.deb "$out"/*.changes
    stage_done "cross build and unit tests under qemu-user"

    stage "lintian"
    lintian_changes "$out"/tivlon_*_"$arch".changes
    stage_done "lintian"

    stage "again"
    # The same tree built again in another folder, its tests left out,
    # makes the same .deb byte for byte.
    again=$out-again
    # Its DEBEMAIL warning has been given once.
    said=$(deb_tree "$again" 2>&1 >/dev/null) ||
        { echo "build.sh deb $arch: the second copy of the tree was not made: $said" >&2; exit 1; }
    again=$(cd "$again" && pwd)
    logged build.sh "$again/build.log" "the second dpkg-buildpackage -a $arch in the chroot" cross/run-in.sh "$root" --bind "$again" /build-again -- sh -c \
        "cd /build-again/${src##*/} && DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -a $arch -Pcross,nocheck -B -us -uc -j$(nproc)"
    for deb in "$out"/*.deb; do
        if ! cmp "$deb" "$again/${deb##*/}"; then
            echo "build.sh deb $arch: two builds of ${deb##*/} differ" >&2
            exit 1
        fi
    done
    echo "two builds make the same $(cd "$out" && echo *.deb)"
    stage_done "again"

    stage "the program under qemu-user"
    logged build.sh "$out/host-build.log" "the build machine's tivlon, first_frame and chart_json" build dev tivlon first_frame chart_json
    rm -rf "$out/root"
    dpkg-deb -x "$out"/tivlon_*_"$arch".deb "$out/root"
    cross/check-window.sh "$arch" "$root" "$out/root" build "$out/screenshots"
    stage_done "the program under qemu-user"
    echo "== all stages took $((SECONDS - total)) s"
}

# lintian as a packager runs it, pedantic, on a .changes, no tag let pass
# but the two that the placeholder maintainer brings, when it is named.
lintian_changes() { # changes
    local suppress=()
    if grep -q '^Maintainer: .*<tivlon@localhost>$' "$1"; then
        # shellcheck disable=SC2054 # one option's comma-separated list
        suppress=(--suppress-tags bogus-mail-host,bogus-mail-host-in-debian-changelog)
    fi
    lintian --pedantic --display-info --fail-on error,warning,info,pedantic "${suppress[@]}" "$1"
}

# The machine's cache of what builds make once: cross-built Qts, ARM
# chroots, compiled objects.
CACHE=${TIVLON_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tivlon}

# What a script makes once per machine (a cross-built Qt, an ARM chroot),
# made by one caller at a time: another (CI makes them beside the tests)
# waits for it, then finds it cached.
cached() { # lock name, script and its arguments
    local name=$1
    shift
    mkdir -p "$CACHE"
    flock -n "$CACHE/$name.lock" true ||
        echo "build.sh: waiting for $name, which another command is making ($CACHE/$name.lock)" >&2
    flock "$CACHE/$name.lock" "$@"
}

# The compiles go through ccache, whose cache is the machine's, so that a
# build in a fresh clone compiles only what changed; paths count relative to
# the checkout, so that a clone elsewhere finds them. The Debian packages
# are built without it, as Debian builds them.
export CCACHE_DIR=${CCACHE_DIR:-$CACHE/ccache} CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-4G}
COMPILER_CACHE=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

build() { # preset: dev (build/) or sanitize (build-sanitize/), then targets
    local preset=$1
    shift
    cmake --preset "$preset" "${COMPILER_CACHE[@]}" >/dev/null || return
    cmake --build --preset "$preset" ${1:+--target "$@"}
}

case "${1:-}" in
run)
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "tivlon: no display (DISPLAY and WAYLAND_DISPLAY are unset); to run it headless use xvfb-run: xvfb-run -a ./build.sh run" >&2
        exit 1
    fi
    install_missing "${BUILD_PACKAGES[@]}"
    build dev tivlon
    exec build/src/tivlon
    ;;
deb)
    arch=${2:-$(dpkg --print-architecture)}
    if [ "$arch" = "$(dpkg --print-architecture)" ]; then
        # The source package and the binary one with its -dbgsym, from a
        # copy of this tree, in ${TIVLON_DEB_DIR:-build-deb}/.
        install_missing "${BUILD_PACKAGES[@]}" "${DEB_PACKAGES[@]}"
        install_build_depends
        out=${TIVLON_DEB_DIR:-build-deb}
        src=$(deb_tree "$out")
        logged build.sh "$out/build.log" dpkg-buildpackage in_dir "$src" dpkg-buildpackage -us -uc -j"$(nproc)"
        ls "$out"/*.deb "$out"/*.dsc "$out"/*.changes
        exit 0
    fi
    case $arch in
    arm64 | armhf) ;;
    *) echo "build.sh deb: no cross-build for $arch; arm64 and armhf are" >&2; exit 2 ;;
    esac
    cross_deb "$arch"
    ;;
test)
    total=$SECONDS
    stage "setup"
    install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    stage_done "setup"

    stage "build"
    build dev
    stage_done "build"

    stage "tests"
    # The set-up script's checks run beside the tests, except in a run that
    # names its tests (as one of those checks does).
    checks=
    if [ -z "${TIVLON_TESTS:-}" ]; then
        setup_checks >build/setup-checks.log 2>&1 &
        checks=$!
    fi
    failed=()
    run_tests dev || failed+=("the tests")
    if [ -z "${TIVLON_TESTS:-}" ]; then
        # After the tests, since it runs tests in the same build folder.
        if ! failing_test_check >build/failing-test-check.log 2>&1; then
            cat build/failing-test-check.log
            failed+=("the check that a failing test fails the run")
        fi
        if ! wait "$checks"; then
            cat build/setup-checks.log
            failed+=("the set-up script's checks")
        fi
    fi
    if [ ${#failed[@]} -gt 0 ]; then
        echo "== tests: failed: ${failed[*]}" >&2
        exit 1
    fi
    stage_done "tests"

    stage "sanitizer build"
    # Only what the sanitizer tests run.
    build sanitize unit_tests
    stage_done "sanitizer build"

    stage "sanitizer tests"
    run_tests sanitize
    stage_done "sanitizer tests"
    echo "== all stages took $((SECONDS - total)) s"
    ;;
windows)
    total=$SECONDS
    stage "setup"
    install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
    stage_done "setup"

    # The changelog's version, which CMake takes for the program's resources.
    version=$(dpkg-parsechangelog -l debian/changelog -S Version)
    # Dates inside what is built are the changelog's, so that two builds
    # give the same files.
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l debian/changelog -S Timestamp)
    export SOURCE_DATE_EPOCH
    stage "Qt for Windows"
    qt=$(cached qt-windows windows/build-qt.sh)
    stage_done "Qt for Windows"

    stage "build"
    # The end-to-end test is a Linux program that drives the Windows one.
    build dev tst_e2e
    cmake -S . -B build-windows/build -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/windows/mingw-w64.cmake" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/windows/wine-run.sh" \
        -DTIVLON_HOST_E2E="$PWD/build/tests/tst_e2e" "${COMPILER_CACHE[@]}" >/dev/null
    cmake --build build-windows/build
    stage_done "build"

    stage "packages"
    windows/package.sh build-windows/build "$qt" build-windows "$version"
    # Signing, tried with a throwaway certificate: the program, the
    # installer and the uninstaller must each carry a signature it verifies.
    signed=build-windows/signed
    rm -rf "$signed"
    mkdir -p "$signed"
    password=$(head -c 18 /dev/urandom | base64)
    logged build.sh "$signed/openssl.log" "making the throwaway certificate" \
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tivlon test signing" \
        -addext extendedKeyUsage=codeSigning -keyout "$signed/key.pem" -out "$signed/cert.pem"
    printf '%s' "$password" | openssl pkcs12 -export -inkey "$signed/key.pem" -in "$signed/cert.pem" \
        -out "$signed/cert.p12" -passout stdin
    TIVLON_SIGN_PKCS12=$signed/cert.p12 TIVLON_SIGN_PASSWORD=$password TIVLON_SIGN_KEEP=$signed/kept \
        windows/package.sh build-windows/build "$qt" "$signed" "$version" >/dev/null
    for f in "$signed/tivlon-$version-win64/tivlon.exe" "$signed"/kept/*; do
        osslsigncode verify -CAfile "$signed/cert.pem" -in "$f" >"$signed/verify.log" 2>&1 ||
            { cat "$signed/verify.log"; echo "signing: $f is not signed as it should be" >&2; exit 1; }
    done
    echo "signing: the program, the installer and the uninstaller verify with a throwaway certificate"
    # The same program packed as an older version, with a file the current
    # one no longer has, for the installer check's upgrade.
    echo "A file of version 0.0.1 that later versions do not have." >build-windows/obsolete.txt
    logged build.sh build-windows/older.log "packing version 0.0.1" \
        windows/package.sh build-windows/build "$qt" build-windows/older 0.0.1 build-windows/obsolete.txt
    stage_done "packages"

    stage "tests under Wine"
    # The build's programs find Qt's and MinGW's DLLs where they lie.
    mingw_dlls=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
    # shellcheck source=windows/windows-path.sh
    . windows/windows-path.sh
    WINEPATH="$(windows_path "$qt/bin");$(windows_path "$mingw_dlls");$(windows_path /usr/x86_64-w64-mingw32/lib)"
    export WINEPATH
    # shellcheck disable=SC2016 # expanded by the inner shell
    windows/wine-session.sh build-windows/wine sh -c \
        'ctest --test-dir build-windows/build --output-on-failure && windows/check-installer.sh "$1" "$2"' \
        - "build-windows/tivlon-$version-setup.exe" build-windows/older/tivlon-0.0.1-setup.exe
    stage_done "tests under Wine"

    stage "fonts under Wine"
    # Wine's own fonts, as Debian packs them, unpacked rather than
    # installed: installed, they would be in every Wine prefix.
    fonts=build-windows/fonts-wine
    if [ ! -d "$fonts/files" ]; then
        rm -rf "$fonts"
        mkdir -p "$fonts"
        if ! in_dir "$fonts" apt-get download -q fonts-wine >"$fonts/download.log" 2>&1; then
            # apt's lists may be older than the package.
            logged build.sh "$fonts/update.log" "apt-get update" as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
            logged build.sh "$fonts/download.log" "apt-get download fonts-wine" in_dir "$fonts" apt-get download -q fonts-wine
        fi
        dpkg-deb -x "$fonts"/fonts-wine_*.deb "$fonts/unpacked"
        mv "$fonts/unpacked/usr/share/wine/fonts" "$fonts/files"
    fi
    windows/wine-session.sh build-windows/wine-fonts \
        windows/check-fonts.sh build-windows/build/tst_mainform.exe "$fonts/files"
    stage_done "fonts under Wine"
    echo "== all stages took $((SECONDS - total)) s"
    ;;
web)
    total=$SECONDS
    stage "setup"
    install_missing "${BUILD_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
    # Debian's npm goes with Debian's node; a node from elsewhere has its own.
    command -v npm >/dev/null || install_missing npm
    # The tests' one package, as the lock file pins it; no browser of its own.
    (cd web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    stage_done "setup"

    stage "Qt for wasm"
    qt=$(cached qt-web web/build-qt.sh)
    stage_done "Qt for wasm"

    stage "build"
    # On the host: the chart the browser tests check, and the desktop's
    # first frame they compare the page's with, in the browser's locale,
    # with stamps of a two-digit hour and of a one-digit one.
    build dev chart_json first_frame
    mkdir -p build-web
    build/tests/chart_json >build-web/chart.json
    (
        cd build-web
        export QT_QPA_PLATFORM=offscreen
        XDG_RUNTIME_DIR=$(mktemp -d)
        export XDG_RUNTIME_DIR
        LC_ALL=en_US.UTF-8 ../build/tests/first_frame desktop-first-frame.png 10:00:00
        LC_ALL=en_US.UTF-8 ../build/tests/first_frame desktop-first-frame-short.png 9:00:00
        # WebKitGTK takes its page's language from the C library's locale,
        # "C" on a machine without en_US's.
        LC_ALL=C ../build/tests/first_frame desktop-first-frame-C.png 10:00:00
    )
    # shellcheck source=web/emsdk-env.sh
    . web/emsdk-env.sh
    # A tree configured against another Qt starts again: CMake keeps the
    # toolchain it was first given.
    if ! grep -qF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$qt/" build-web/build/CMakeCache.txt 2>/dev/null; then
        rm -rf build-web/build
    fi
    cmake -S . -B build-web/build -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
        -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$TIVLON_EMSCRIPTEN_TOOLCHAIN" "${COMPILER_CACHE[@]}" >/dev/null
    cmake --build build-web/build
    stage_done "build"

    stage "site"
    web/make-site.sh build-web/build "$qt" build-web/site
    stage_done "site"

    # Each engine on its own, so that each has its time: every test in
    # Chromium, the files with cases for the other engines in those.
    multi=(test/start.test.mjs test/walk.test.mjs test/panel.test.mjs test/host.test.mjs
        test/offline.test.mjs test/zoom.test.mjs test/viewport.test.mjs test/screenreader.test.mjs test/axe.test.mjs)
    for engine in chromium firefox webkit; do
        stage "browser tests, $engine"
        (
            cd web
            if [ "$engine" = chromium ]; then files=(test/*.test.mjs); else files=("${multi[@]}"); fi
            TIVLON_ENGINES=$engine TIVLON_SITE="$PWD/../build-web/site" \
                TIVLON_CHART="$PWD/../build-web/chart.json" \
                TIVLON_DESKTOP_FRAME="$PWD/../build-web/desktop-first-frame.png" \
                node --test --test-concurrency=1 "${files[@]}"
        )
        stage_done "browser tests, $engine"
    done

    stage "figures"
    node web/measure.mjs build-web/site
    stage_done "figures"
    echo "== all stages took $((SECONDS - total)) s"
    ;;
deb-install)
    # The ARM package of build-deb-ARCH/ (built first when it is missing)
    # as a school's computer takes it (cross/check-install.sh), in a minimal
    # system whose programs the kernel runs through qemu-user: cross/binfmt.sh
    # registers the entry for the check when the machine has none.
    arch=${2:-}
    case $arch in
    arm64 | armhf) ;;
    *) echo "build.sh deb-install: arm64 or armhf, not '$arch'" >&2; exit 2 ;;
    esac
    total=$SECONDS
    stage "setup"
    install_missing "${BUILD_PACKAGES[@]}" "${DEB_PACKAGES[@]}" "${CROSS_PACKAGES[@]}"
    stage_done "setup"
    out=${TIVLON_DEB_DIR:-build-deb-$arch}
    debs=("$out"/tivlon_*_"$arch".deb)
    if [ ! -f "${debs[0]}" ]; then
        echo "build.sh deb-install: no package in $out/, so ./build.sh deb $arch first"
        (trap stage_failed EXIT; cross_deb "$arch")
        debs=("$out"/tivlon_*_"$arch".deb)
    fi
    stage "chroot for $arch"
    # The cross-building chroot holds the emulator, Debian's qemu-user-static.
    root=$(cached "chroot-$arch" cross/chroot.sh "$arch")
    stage_done "chroot for $arch"
    # The inner shell, which runs while the binfmt entry is there, stages
    # and caches as this script does.
    export -f stage stage_done stage_failed cached
    export CACHE
    # shellcheck disable=SC2016 # expanded by the inner shell
    cross/binfmt.sh "$arch" "$root" bash -euo pipefail -c '
        trap stage_failed EXIT
        arch=$1 deb=$2 out=$3
        stage "minimal $arch system"
        system=$(cached "install-chroot-$arch" cross/install-chroot.sh "$arch")
        stage_done "minimal $arch system"
        stage "install, start and purge"
        cross/check-install.sh "$arch" "$system" "$deb" "$out"
        stage_done "install, start and purge"
    ' - "$arch" "${debs[0]}" "$out/install-check"
    echo "== all stages took $((SECONDS - total)) s"
    ;;
packages)
    # Every Debian package that test, windows and web install, at once, and
    # deb's for the ARM architectures named.
    stage "setup"
    cross=()
    [ $# -lt 2 ] || cross=("${DEB_PACKAGES[@]}" "${CROSS_PACKAGES[@]}")
    install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${WEB_PACKAGES[@]}" "${cross[@]}"
    command -v npm >/dev/null || install_missing npm
    stage_done "setup"
    ;;
caches)
    # What windows and web, and deb for the ARM architectures named, make
    # first into the machine's cache, where those commands find it; their
    # packages must be there (./build.sh packages ARCH...).
    # The chroots first: they are made while the tests hold most of the
    # processor, and are done before the tests are; made beside the Qts,
    # they slowed them by as much as they gained.
    for arch in "${@:2}"; do
        stage "chroot for $arch"
        cached "chroot-$arch" cross/chroot.sh "$arch" >/dev/null
        stage_done "chroot for $arch"
    done
    stage "Qt for Windows"
    cached qt-windows windows/build-qt.sh >/dev/null
    stage_done "Qt for Windows"
    stage "Qt for wasm"
    cached qt-web web/build-qt.sh >/dev/null
    stage_done "Qt for wasm"
    ;;
*)
    echo "usage: ./build.sh run | ./build.sh test | ./build.sh deb [arm64 | armhf] | ./build.sh deb-install (arm64 | armhf) | ./build.sh windows | ./build.sh web | ./build.sh packages [ARCH...] | ./build.sh caches [ARCH...]" >&2
    exit 2
    ;;
esac
