#!/bin/sh
# Installs what is needed, builds the programs for the device (MIPS32
# little-endian, -Os, as scripts/build-device.sh does) together with the MCU
# simulator and the unit tests, and runs every test against them under
# qemu-mipsel. The host tools of the tests (privtmp, mtd, mcusim, the image
# packer) come from the host build in ./build.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
dir=build-mipsel-test
scripts/mipsel-sysroot.sh "$dir/sysroot"
cmake -S . -B "$dir" --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mipsel-linux-gnu.cmake \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DKIV_HOST_BUILD_DIR="$PWD/build" >/dev/null
cmake --build "$dir" -j"$(nproc)"
ctest --test-dir "$dir" --output-on-failure -j2
