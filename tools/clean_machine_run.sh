#!/usr/bin/env bash
# The proof that a fresh machine passes CI: a new Debian 12 system tree
# (debootstrap, the minimal variant), the committed files of this checkout
# copied into it, then tools/install_deps.sh and .ci/run inside it (chroot),
# each timed. Needs root, debootstrap and the network (Debian's mirror).
#
#   tools/clean_machine_run.sh [--base TREE] [--cpus LIST] FOLDER
#
# FOLDER (new or empty) receives the system tree. --base copies a pristine
# tree made earlier by debootstrap instead of downloading one (a tree that
# ran a build once is not pristine). --cpus runs everything on those
# processors (taskset), e.g. --cpus 0,1 for a two-core machine.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

base="" cpus=""
while [ $# -gt 1 ]; do
    case "$1" in
        --base) base="$2"; shift 2 ;;
        --cpus) cpus="$2"; shift 2 ;;
        *) break ;;
    esac
done
[ $# -eq 1 ] || { sed -n '2,13p' "$0" >&2; exit 2; }
root="$1"
[ "$(id -u)" -eq 0 ] || { echo "run as root (debootstrap and chroot)" >&2; exit 2; }
if [ -e "$root" ] && [ -n "$(ls -A "$root")" ]; then
    echo "$root is not empty" >&2
    exit 2
fi
mkdir -p "$root"
root="$(cd "$root" && pwd)"

mounted=()
cleanup() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
}
trap cleanup EXIT

stamp() { date '+%H:%M:%S'; }
started=$SECONDS
if [ -n "$base" ]; then
    echo "$(stamp) copying the pristine system tree $base"
    cp -a "$base/." "$root/"
else
    command -v debootstrap >/dev/null || { echo "debootstrap is missing: apt-get install debootstrap" >&2; exit 2; }
    echo "$(stamp) making a fresh Debian 12 system tree in $root"
    debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
fi
echo "$(stamp) system tree ready after $((SECONDS - started)) s"

# The committed files only, as a fresh clone has them.
mkdir "$root/src"
git -C "$here" archive HEAD | tar -x -C "$root/src"
echo "$(stamp) checkout $(git -C "$here" rev-parse --short HEAD) copied to /src"

for fs in proc sys dev dev/pts; do
    mount --bind "/$fs" "$root/$fs"
    mounted+=("$root/$fs")
done
cp /etc/resolv.conf "$root/etc/resolv.conf"

inside() {
    local runner=(chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8
                  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin bash -c "cd /src && $1")
    if [ -n "$cpus" ]; then taskset -c "$cpus" "${runner[@]}"; else "${runner[@]}"; fi
}

echo "$(stamp) tools/install_deps.sh"
TIMEFORMAT="install: %0R s (%0U s user, %0S s system)"
time inside "bash tools/install_deps.sh"

echo "$(stamp) .ci/run${cpus:+ on processors $cpus}"
TIMEFORMAT=".ci/run passed: %0R s (%0U s user, %0S s system)"
time inside "bash .ci/run"
