#!/bin/sh
# Prints, for each program of a device build, what it costs the router's
# flash: code and data as `size` counts them (text + data), the stripped
# file size, and the libraries it needs at run time; and checks them
# against the budget: a program over budget, or needing a library it must
# not (libstdc++, libgcc_s, anything not its own), is marked, and a last
# line sums up. The report is the check (exit status 0); with --strict it
# also exits 1 when something is marked.
#   scripts/size-report.sh [--strict] [BUILD_DIR]      (default: build-mipsel)
#
# The budget holds for dynamically linked programs built with -Os
# (MinSizeRel): fully static builds, and fwupgrade with LibTomCrypt linked
# in, are reported but not checked against it.
set -eu
cd "$(dirname "$0")/.."
strict=no
if [ "${1:-}" = "--strict" ]; then
    shift
    strict=yes
fi
dir=${1:-build-mipsel}
cache="$dir/CMakeCache.txt"
if [ ! -f "$cache" ]; then
    echo "$0: $dir is not a build tree (scripts/build-device.sh makes one)" >&2
    exit 2
fi
setting() {
    sed -n "s/^$1:[A-Z]*=//p" "$cache"
}
strip=$(setting CMAKE_STRIP)
readelf=$(setting CMAKE_READELF)
size=${strip%strip}size
static=$(setting KIV_STATIC)
tomcrypt_static=$(setting KIV_TOMCRYPT_STATIC)
build_type=$(setting CMAKE_BUILD_TYPE)

# What goes on the flash is what the build installs: stripped, and without
# the build tree's run-time library paths.
out="$dir/installed"
rm -rf "$out"
cmake --install "$dir" --prefix "$out" --strip >/dev/null
out="$out/$(setting CMAKE_INSTALL_BINDIR)"
# e.g. "o32, mips32r2" and "little endian"
abi=$("$readelf" -h "$out/kiv-i2c" | sed -n 's/^ *Flags: *0x[0-9a-f]*, *//p' |
    tr -d ' ' | tr ',' '\n' | grep -E '^(o32|n32|n64|mips)' | tr '\n' ' ' | sed 's/ /, /g')
endian=$("$readelf" -h "$out/kiv-i2c" | sed -n 's/^ *Data: *.*, *//p')
printf 'Device programs in %s: %s%s, %s, stripped\n' "$dir" "$abi" "$endian" "${build_type:-no build type}"
if [ "$build_type" != MinSizeRel ]; then
    echo "  (the budget is for -Os: CMAKE_BUILD_TYPE=MinSizeRel)"
fi
printf '%-16s %10s %8s %10s  %s\n' program text+data budget file "needs at run time"
marked=0
# program, budget in bytes of text + data, the libraries it may need
# besides the C library
for entry in "kiv-i2c 24576 libnvram libshared" "fwupgrade 6144 libtomcrypt" "wifisite-encode 4096"; do
    set -- $entry
    prog=$1
    budget=$2
    shift 2
    allowed="$*"
    text_data=$("$size" "$out/$prog" | awk 'NR == 2 { print $1 + $2 }')
    file_size=$(wc -c <"$out/$prog")
    needed=$("$readelf" -d "$out/$prog" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
    verdict=ok
    for lib in $needed; do
        case "$lib" in
            libc.so* | ld.so* | ld-*.so* | ld-uClibc*) continue ;;
        esac
        ok=no
        for a in $allowed; do
            case "$lib" in
                "$a".so*) ok=yes ;;
            esac
        done
        if [ $ok = no ]; then
            verdict="NEEDS $lib"
        fi
    done
    if [ "$static" = ON ] || { [ "$prog" = fwupgrade ] && [ "$tomcrypt_static" = ON ]; }; then
        shown_budget="-"
    else
        shown_budget=$budget
        if [ "$text_data" -gt "$budget" ]; then
            verdict="OVER BUDGET"
        fi
    fi
    if [ "$verdict" != ok ]; then
        marked=$((marked + 1))
    fi
    printf '%-16s %10s %8s %10s  %s %s\n' "$prog" "$text_data" "$shown_budget" "$file_size" \
        "${needed:-(none: static) }" "[$verdict]"
done
if [ $marked -eq 0 ]; then
    echo "budget: every program within"
    exit 0
fi
echo "budget: $marked program(s) marked above"
[ $strict = no ]
