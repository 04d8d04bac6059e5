#!/bin/sh
# Installs what is needed, builds the programs for the device (MIPS32
# little-endian, -Os, as scripts/build-device.sh does) together with the MCU
# simulator and the unit tests, and runs every test against them under
# qemu-mipsel. Then the fwupgrade tests once more, with LibTomCrypt linked
# in. The host tools of the tests (privtmp, mtd, mcusim, the image packer)
# come from the host build in ./build.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

# build_for_device DIR [cmake options...]
build_for_device() {
    dir=$1
    shift
    scripts/mipsel-sysroot.sh "$dir/sysroot"
    cmake -S . -B "$dir" --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mipsel-linux-gnu.cmake \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DKIV_HOST_BUILD_DIR="$PWD/build" "$@" >/dev/null
    cmake --build "$dir" -j"$(nproc)"
}

build_for_device build-mipsel-test
ctest --test-dir build-mipsel-test --output-on-failure -j2
build_for_device build-mipsel-tomcrypt-test -DKIV_TOMCRYPT_STATIC=ON
ctest --test-dir build-mipsel-tomcrypt-test --output-on-failure -j2 -R fwupgrade
