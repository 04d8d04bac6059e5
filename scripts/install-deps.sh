#!/bin/sh
# Installs the Debian 12 packages the build, the tour and the tests need.
# Run as root.
set -eu
export DEBIAN_FRONTEND=noninteractive
# The device build reads Debian's mipsel packages (scripts/mipsel-sysroot.sh).
dpkg --add-architecture mipsel
apt-get update -q
apt-get install -y -q --no-install-recommends \
    cmake make g++ libc6-dev pkg-config \
    libtomcrypt-dev libgtest-dev \
    python3 python3-pytest python3-pytest-xdist python3-pycryptodome \
    clang libclang-rt-14-dev
# The device build: the MIPS32 little-endian cross compiler, and qemu-user to
# run the tests on the target architecture.
apt-get install -y -q --no-install-recommends g++-mipsel-linux-gnu qemu-user
