#!/bin/sh
# Builds the programs for the device (MIPS32 little-endian, -Os) into
# ./build-mipsel and prints the size report (scripts/size-report.sh).
#   scripts/build-device.sh [--static] [cmake options...]
#     --static   fully static programs, into ./build-mipsel-static
# Other options go to cmake's configure step: -DIMAGE_KEY_PHRASE_HEX=...,
# -DKIV_TOMCRYPT_STATIC=ON, -DKIV_SYSROOT=<the device's root file system>
# (with -DKIV_CROSS_PREFIX=<its toolchain's prefix>). Without a sysroot the
# build uses Debian's mipsel cross toolchain and LibTomCrypt from Debian's
# mipsel packages (scripts/install-deps.sh installs what is needed).
set -eu
cd "$(dirname "$0")/.."
dir=build-mipsel
if [ "${1:-}" = "--static" ]; then
    shift
    dir=build-mipsel-static
    set -- -DKIV_STATIC=ON "$@"
fi
case " $* " in
    *" -DKIV_SYSROOT="*) ;;
    *) scripts/mipsel-sysroot.sh "$dir/sysroot" >/dev/null ;;
esac
cmake -S . -B "$dir" --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mipsel-linux-gnu.cmake \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DKIV_BUILD_SIM=OFF "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)" >/dev/null
scripts/size-report.sh "$dir"
