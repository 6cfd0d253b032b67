#!/usr/bin/env bash
# Checks that tools/install_deps.sh brings everything the build, the tests
# and the game call on a fresh Debian machine: every program and library
# file below is looked up on this machine, and the package that owns it must
# be one that install_deps.sh installs, one those pull in, or one that every
# Debian system has (priority "required"). When a test or the build starts
# calling a new program or library, add it here (and its package to
# install_deps.sh). tools/clean_machine_run.sh is the full proof: the install
# and the CI run in a fresh Debian 12 tree.
#
#   tools/check_deps.sh        exit 0 when all is covered, 1 when not,
#                              77 when this is no Debian system (a skip)
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

command -v dpkg-query >/dev/null && command -v apt-cache >/dev/null || {
    echo "SKIP: not a Debian system (no dpkg-query or apt-cache)"
    exit 77
}

# Programs: the build (CMake, Ninja, the compiler, lld, pkg-config), tools/dev.sh
# and install_deps.sh, the test scripts (run_isolated.sh, the layer checks,
# the Xvfb scripts with their Xlib calls through python3) and the commands
# the tests run through the shell.
programs=(
    bash sh cmake ctest ninja c++ cc ld ld.lld ar pkg-config
    dpkg-query apt-get nproc
    awk sed grep find mktemp dirname tr ls rm cp mkdir cat env sleep seq timeout tail kill
    python3 Xvfb xwininfo xprop xdotool openbox setxkbmap
)
# Library and data files: headers and link libraries of the libraries the
# build uses (CMake's find_package and pkg-config), the X library the
# scripts call at run time, the faces the system fonts and the demo data
# generator load (the styled ones come with fonts-dejavu-extra: without them
# an italic system font draws upright and the generator's pictures differ from
# the committed ones), and the fixed font Xvfb needs to start.
files=(
    /usr/include/SDL2/SDL.h
    /usr/include/boost/version.hpp
    /usr/include/zlib.h
    /usr/include/png.h
    /usr/include/jpeglib.h
    /usr/include/freetype2/ft2build.h
    /usr/include/tremor/ivorbisfile.h
    /usr/include/openjpeg-2.5/openjpeg.h
    /usr/include/gtest/gtest.h
    /usr/include/gmock/gmock.h
    /usr/include/benchmark/benchmark.h
    /usr/include/pixman-1/pixman.h
    /usr/include/vorbis/vorbisenc.h
    /usr/include/boost/serialization/serialization.hpp
    "/usr/lib/*/libboost_serialization.so"
    "/usr/lib/*/libgtest.a"
    "/usr/lib/*/libgmock.a"
    "/usr/lib/*/libbenchmark.so"
    "/usr/lib/*/libX11.so.6"
    /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf
    /usr/share/fonts/X11/misc/6x13.pcf.gz
)

# The packages a fresh machine ends up with: the list, what it pulls in
# (every alternative of a dependency counts), and the required ones.
mapfile -t listed < <(bash "$here/tools/install_deps.sh" --list)
declare -A covered
while read -r p; do covered["${p%%:*}"]=1; done < <(
    apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
        --no-replaces --no-enhances "${listed[@]}" 2>/dev/null | grep -v '^ ' | tr -d '<>')
while read -r p priority essential; do
    [ "$priority" = required ] || [ "$essential" = yes ] && covered["$p"]=1
done < <(dpkg-query -W -f='${Package} ${Priority} ${Essential}\n')
for p in "${listed[@]}"; do covered["$p"]=1; done

# Where each item is on this machine: programs as the system's PATH finds
# them (not a developer's own folders), files by their pattern.
system_path=/usr/sbin:/usr/bin:/sbin:/bin
names=() paths=()
for program in "${programs[@]}"; do
    names+=("$program")
    paths+=("$(PATH=$system_path type -P "$program" || true)")
done
for pattern in "${files[@]}"; do
    # shellcheck disable=SC2086
    set -- $pattern
    names+=("$pattern")
    paths+=("$([ -e "${1:-}" ] && echo "$1")")
done

# The spellings under which a package may list a path: as found, with
# /bin, /sbin and /lib in or out of /usr (merged-/usr systems), and the file
# that a link leads to (alternatives such as c++, cc and awk).
spellings() {
    local p
    for p in "$1" "$(realpath "$1")"; do
        echo "$p"
        case "$p" in
            /usr/bin/* | /usr/sbin/* | /usr/lib/*) echo "${p#/usr}" ;;
            /bin/* | /sbin/* | /lib/*) echo "/usr$p" ;;
        esac
    done
}
# One look-up in the package database for all of them (one call per path
# takes minutes).
declare -A owner_of
all=()
for path in "${paths[@]}"; do
    [ -n "$path" ] && mapfile -t -O "${#all[@]}" all < <(spellings "$path")
done
while IFS= read -r line; do
    case "$line" in diversion\ *) continue ;; esac
    package="${line%%: *}"
    path="${line#*: }"
    owner_of["$path"]="${package%%,*}"
    owner_of["$path"]="${owner_of[$path]%%:*}"
done < <(dpkg-query -S "${all[@]}" 2>/dev/null)

failures=0
for i in "${!names[@]}"; do
    what="${names[$i]}" path="${paths[$i]}" package=""
    if [ -z "$path" ]; then
        echo "MISSING  $what: not found on this machine"
        failures=$((failures + 1))
        continue
    fi
    while IFS= read -r spelling; do
        package="${owner_of[$spelling]:-}"
        [ -n "$package" ] && break
    done < <(spellings "$path")
    if [ -z "$package" ]; then
        echo "MISSING  $what: $path belongs to no package"
        failures=$((failures + 1))
    elif [ -n "${covered[$package]:-}" ]; then
        echo "ok       $what ($package)"
    else
        echo "MISSING  $what: package $package is not installed by tools/install_deps.sh"
        failures=$((failures + 1))
    fi
done

if [ "$failures" -ne 0 ]; then
    echo "$failures programs or files are not installed by tools/install_deps.sh"
    exit 1
fi
echo "every program and library the build and the tests call comes with tools/install_deps.sh"
