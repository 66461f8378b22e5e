#!/usr/bin/env bash
# Sets up a Debian 12 machine for Тивлон and builds it: run opens the
# window; test runs every test; deb [RELEASE] [ARCH] makes the Debian
# package of Debian 12 or 13 in a clean chroot of that release, for ARM
# cross-built and checked under emulation; deb-install [RELEASE] ARCH tries
# a package in a minimal system of its release and architecture (installed
# by apt, started, clicked, purged); windows builds and tests the Windows program
# with its zip and installer; web the browser edition's site in
# build-web/site/. Missing Debian packages are installed first, with sudo
# when not run as root. A stage that fails says so, after what failed.
set -euo pipefail
cd "$(dirname "$0")"

BUILD_PACKAGES=(cmake ninja-build ccache g++ qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev fontconfig fonts-liberation2 fonts-dejavu-core qt6-translations-l10n)
DEB_PACKAGES=(dpkg-dev debhelper file git perl xz-utils mmdebstrap lintian)
# Windows: MinGW-w64 with posix threads (Qt needs std::mutex and std::future),
# Qt's source unpacked by dpkg-source, Wine and a window manager for the
# tests, NSIS and zip for the packages.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix dpkg-dev xz-utils wine wine64 openbox nsis zip osslsigncode openssl)
# The browser edition: Debian's emscripten, patch for Qt's source,
# fontTools to cut the fonts, brotli for the site's files, rsvg-convert for
# the installed app's icons, and the three engines its tests run in:
# Chromium, Firefox ESR and WebKitGTK's WebDriver with its MiniBrowser, the
# last two in windows on Xvfb (node and npm run them, and npm brings their
# two packages, puppeteer-core with no browser of its own and axe-core);
# nginx and Apache to serve the site in the tests as Debian configures them,
# zip for the site's download.
WEB_PACKAGES=(emscripten patch python3-fonttools brotli librsvg2-bin chromium firefox-esr webkit2gtk-driver xvfb dpkg-dev xz-utils nodejs nginx-light apache2 zip)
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

# What a command that makes or enters a chroot needs first: root, for
# mmdebstrap, unshare, mount and chroot.
need_root() { # command
    [ "$(id -u)" -eq 0 ] && return
    echo "$1: needs root (its chroot is made by mmdebstrap and entered with unshare and chroot); run it as root or with sudo" >&2
    exit 1
}

# A copy of the checkout with its uncommitted changes, without what builds
# and tools leave in it, in OUT/tivlon-VERSION, OUT made anew, its modes
# the same under any umask; the maintainer from DEBFULLNAME and DEBEMAIL,
# as Debian's tools take them. For Debian 13 the version gains +deb13u1,
# which orders after Debian 12's, Standards-Version is its lintian's, and
# its lintian is told why the metainfo names no homepage.
# Prints the copy's path.
deb_tree() { # out release
    local out=$1 release=$2 version src placeholder maintainer
    version=$(dpkg-parsechangelog -l debian/changelog -S Version)
    src=$out/tivlon-$version
    rm -rf "$out"
    mkdir -p "$src"
    git ls-files -z --cached --others --exclude-standard |
        grep -zv -e '^web/node_modules/' |
        tar -c --null --no-recursion --ignore-failed-read -T - 2>/dev/null | tar -x -C "$src"
    chmod -R u+rw,go-w,go+rX "$src"
    placeholder="Тивлон developers <tivlon@localhost>"
    if [ -n "${DEBEMAIL:-}" ]; then
        case $DEBEMAIL in
        *"<"*) maintainer=$DEBEMAIL ;;
        *) maintainer="${DEBFULLNAME:-Тивлон developers} <$DEBEMAIL>" ;;
        esac
        # Given literally, whatever characters the setting holds.
        OLD=$placeholder NEW=$maintainer perl -pi -e 's/\Q$ENV{OLD}\E/$ENV{NEW}/g' \
            "$src/debian/control" "$src/debian/changelog" "$src/debian/copyright"
    else
        echo "build.sh: DEBEMAIL is unset, so the package names the placeholder maintainer $placeholder;" \
             "set DEBFULLNAME and DEBEMAIL to name a real one" >&2
    fi
    if [ "$release" = trixie ]; then
        perl -pi -e 's/^tivlon \(([^)]*)\) bookworm;/tivlon ($1+deb13u1) trixie;/ if $. == 1' "$src/debian/changelog"
        perl -pi -e 's/^Standards-Version: .*/Standards-Version: 4.7.2/' "$src/debian/control"
        # Its appstream warns of the homepage the project does not have
        # yet, which the metainfo leaves out rather than name a false one.
        printf '%s\n' '# No homepage yet: the metainfo names none rather than a false one.' \
            'tivlon: appstream-metadata-validation-failed' >"$src/debian/tivlon.lintian-overrides"
    fi
    echo "$src"
}

# The packages for one release and architecture, built in a clean chroot
# of that release (cross/chroot.sh), cross-built with Debian's cross
# toolchain for another architecture than the build machine's, into
# ${TIVLON_DEB_DIR:-build-deb[-RELEASE][-ARCH]}/ (the source package too
# for the build machine's), and checked: the unit tests (under qemu-user
# for ARM), that release's lintian, for the build machine's architecture
# the autopkgtests (cross/autopkgtest.sh), a second build that makes the
# same .deb, and for Debian 12 on ARM the program under emulation against
# the build machine's.
chroot_deb() { # release arch
    local release=$1 arch=$2 native out src again root total=$SECONDS deb said
    local build=(dpkg-buildpackage -us -uc -j"$(nproc)")
    native=$(dpkg --print-architecture)
    need_root "build.sh deb $release $arch"
    [ "$arch" = "$native" ] || build+=(-a "$arch" -Pcross -B)
    stage "setup"
    install_missing "${BUILD_PACKAGES[@]}" "${DEB_PACKAGES[@]}" "${CROSS_PACKAGES[@]}"
    stage_done "setup"

    stage "chroot for $release $arch"
    root=$(cached "chroot-$release-$arch" cross/chroot.sh "$release" "$arch")
    stage_done "chroot for $release $arch"

    stage "build and tests in the chroot"
    out=${TIVLON_DEB_DIR:-$(deb_dir "$release" "$arch")}
    src=$(deb_tree "$out" "$release")
    out=$(cd "$out" && pwd)
    # shellcheck disable=SC2016 # expanded by the inner shell
    logged build.sh "$out/build.log" "${build[*]} in the $release chroot" cross/run-in.sh "$root" --bind "$out" /build -- \
        env DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-}" DEB_BUILD_PROFILES="${DEB_BUILD_PROFILES:-}" \
        sh -c 'cd "$1" && shift && "$@"' - "/build/${src##*/}" "${build[@]}"
    # What ctest ran and skipped, with the reasons the skipped ones give.
    grep -E 'tests passed|did not run|\(Skipped\)' "$out/build.log" || true
    grep -h 'skipped under' "$src"/obj-*/Testing/Temporary/LastTest.log 2>/dev/null | sort -u || true
    ls "$out"/*.deb "$out"/*.changes
    stage_done "build and tests in the chroot"

    stage "lintian"
    if [ "$release" = "$(. /etc/os-release && echo "$VERSION_CODENAME")" ]; then
        lintian_changes "$out"/tivlon_*_"$arch".changes
    else
        changes=$(cd "$out" && echo tivlon_*_"$arch".changes)
        cross/run-in.sh "$root" --bind "$out" /build -- bash -c "$(declare -f lintian_changes); lintian_changes /build/$changes"
    fi
    stage_done "lintian"

    if [ "$arch" = "$native" ]; then
        stage "autopkgtest"
        cross/autopkgtest.sh "$root" "$out"/tivlon_*_"$arch".deb "$src"
        stage_done "autopkgtest"
    fi

    stage "again"
    # The same tree built again in another folder, its tests left out,
    # makes the same .deb byte for byte.
    again=$out-again
    # Its DEBEMAIL warning has been given once.
    said=$(deb_tree "$again" "$release" 2>&1 >/dev/null) ||
        { echo "build.sh deb $release $arch: the second copy of the tree was not made: $said" >&2; exit 1; }
    again=$(cd "$again" && pwd)
    # shellcheck disable=SC2016 # expanded by the inner shell
    logged build.sh "$again/build.log" "the second ${build[*]} in the $release chroot" cross/run-in.sh "$root" --bind "$again" /build-again -- \
        env DEB_BUILD_OPTIONS=nocheck DEB_BUILD_PROFILES="nocheck${DEB_BUILD_PROFILES:+ $DEB_BUILD_PROFILES}" \
        sh -c 'cd "$1" && shift && "$@"' - "/build-again/${src##*/}" "${build[@]}"
    for deb in "$out"/*.deb; do
        if ! cmp "$deb" "$again/${deb##*/}"; then
            echo "build.sh deb $release $arch: two builds of ${deb##*/} differ" >&2
            exit 1
        fi
    done
    echo "two builds make the same $(cd "$out" && echo *.deb)"
    stage_done "again"

    if [ "$arch" != "$native" ] && [ "$release" = bookworm ]; then
        stage "the program under qemu-user"
        logged build.sh "$out/host-build.log" "the build machine's tivlon, first_frame and chart_json" build dev tivlon first_frame chart_json
        rm -rf "$out/root"
        dpkg-deb -x "$out"/tivlon_*_"$arch".deb "$out/root"
        cross/check-window.sh "$arch" "$root" "$out/root" build "$out/screenshots"
        stage_done "the program under qemu-user"
    fi
    for deb in "$out"/tivlon_*_"$arch".deb; do
        echo "$release $arch: ${deb##*/}, $(stat -c %s "$deb") bytes; Depends: $(dpkg-deb --field "$deb" Depends)"
    done
    echo "== all stages took $((SECONDS - total)) s"
}

# Where a release's packages for an architecture land: Debian 12's for
# the build machine in build-deb/, for ARM in build-deb-ARCH/; Debian
# 13's in build-deb-trixie[-ARCH]/.
deb_dir() { # release arch
    local dir=build-deb
    [ "$1" = bookworm ] || dir+=-$1
    [ "$2" = "$(dpkg --print-architecture)" ] || dir+=-$2
    echo "$dir"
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
    # [RELEASE] [ARCH]: Debian 12 and the build machine's architecture
    # unless named.
    release=bookworm arch=$(dpkg --print-architecture)
    case ${2:-} in bookworm | trixie) release=$2; shift ;; esac
    arch=${2:-$arch}
    case $arch in
    amd64 | arm64 | armhf) ;;
    *) echo "build.sh deb: no build for $arch; amd64, arm64 and armhf are" >&2; exit 2 ;;
    esac
    chroot_deb "$release" "$arch"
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
    # The single file to hand round, and the site as one download for a
    # host, with its note on what each kind of host sends.
    version=$(dpkg-parsechangelog -l debian/changelog -S Version)
    cp build-web/site/tivlon.html "build-web/tivlon-$version.html"
    rm -rf "build-web/tivlon-$version-web" "build-web/tivlon-$version-web.zip"
    cp -r build-web/site "build-web/tivlon-$version-web"
    printf '\xef\xbb\xbf' | cat - web/README-host.txt >"build-web/tivlon-$version-web/README.txt"
    (cd build-web && zip -qrX "tivlon-$version-web.zip" "tivlon-$version-web")
    rm -rf "build-web/tivlon-$version-web"
    stage_done "site"

    # Each engine on its own, so that each has its time: every test in
    # Chromium, the files with cases for the other engines in those.
    multi=(test/start.test.mjs test/walk.test.mjs test/panel.test.mjs test/host.test.mjs
        test/offline.test.mjs test/zoom.test.mjs test/viewport.test.mjs test/single.test.mjs
        test/screenreader.test.mjs test/axe.test.mjs)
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
    # The package of one release and architecture (built first when it is
    # missing) as a school's computer takes it (cross/check-install.sh), in
    # a minimal system of that release and architecture, whose ARM programs
    # the kernel runs through qemu-user: cross/binfmt.sh registers the entry
    # for the check when the machine has none.
    release=bookworm
    case ${2:-} in bookworm | trixie) release=$2; shift ;; esac
    arch=${2:-}
    case $arch in
    amd64 | arm64 | armhf) ;;
    *) echo "build.sh deb-install: [bookworm | trixie] amd64, arm64 or armhf, not '$arch'" >&2; exit 2 ;;
    esac
    need_root "build.sh deb-install $release $arch"
    total=$SECONDS
    stage "setup"
    install_missing "${BUILD_PACKAGES[@]}" "${DEB_PACKAGES[@]}" "${CROSS_PACKAGES[@]}"
    stage_done "setup"
    out=${TIVLON_DEB_DIR:-$(deb_dir "$release" "$arch")}
    debs=("$out"/tivlon_*_"$arch".deb)
    if [ ! -f "${debs[0]}" ]; then
        echo "build.sh deb-install: no package in $out/, so ./build.sh deb $release $arch first"
        (trap stage_failed EXIT; chroot_deb "$release" "$arch")
        debs=("$out"/tivlon_*_"$arch".deb)
    fi
    # The inner shell, which runs while the binfmt entry is there, stages
    # and caches as this script does.
    export -f stage stage_done stage_failed cached
    export CACHE
    # shellcheck disable=SC2016 # expanded by the inner shell
    check='
        trap stage_failed EXIT
        release=$1 arch=$2 deb=$3 out=$4
        stage "minimal $release $arch system"
        system=$(cached "install-chroot-$release-$arch" cross/install-chroot.sh "$release" "$arch")
        stage_done "minimal $release $arch system"
        stage "install, start, click and purge"
        cross/check-install.sh "$arch" "$system" "$deb" "$out"
        stage_done "install, start, click and purge"
    '
    if [ "$arch" = "$(dpkg --print-architecture)" ]; then
        bash -euo pipefail -c "$check" - "$release" "$arch" "${debs[0]}" "$out/install-check"
    else
        stage "chroot for $release $arch"
        # The cross-building chroot holds the emulator, Debian's qemu-user-static.
        root=$(cached "chroot-$release-$arch" cross/chroot.sh "$release" "$arch")
        stage_done "chroot for $release $arch"
        cross/binfmt.sh "$arch" "$root" bash -euo pipefail -c "$check" - "$release" "$arch" "${debs[0]}" "$out/install-check"
    fi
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
    # What windows and web, and deb for the architectures named (ARCH for
    # Debian 12, RELEASE/ARCH for another), make first into the machine's
    # cache, where those commands find it; their packages must be there
    # (./build.sh packages ARCH...).
    # The chroots first: they are made while the tests hold most of the
    # processor, and are done before the tests are; made beside the Qts,
    # they slowed them by as much as they gained. Debian 12's for the build
    # machine first, which the tests' package check builds in.
    for item in "$(dpkg --print-architecture)" "${@:2}"; do
        release=bookworm arch=$item
        case $item in */*) release=${item%/*} arch=${item#*/} ;; esac
        stage "chroot for $release $arch"
        cached "chroot-$release-$arch" cross/chroot.sh "$release" "$arch" >/dev/null
        stage_done "chroot for $release $arch"
    done
    stage "Qt for Windows"
    cached qt-windows windows/build-qt.sh >/dev/null
    stage_done "Qt for Windows"
    stage "Qt for wasm"
    cached qt-web web/build-qt.sh >/dev/null
    stage_done "Qt for wasm"
    ;;
*)
    echo "usage: ./build.sh run | ./build.sh test | ./build.sh deb [bookworm | trixie] [amd64 | arm64 | armhf] | ./build.sh deb-install [bookworm | trixie] (amd64 | arm64 | armhf) | ./build.sh windows | ./build.sh web | ./build.sh packages [ARCH...] | ./build.sh caches [ARCH | RELEASE/ARCH...]" >&2
    exit 2
    ;;
esac
