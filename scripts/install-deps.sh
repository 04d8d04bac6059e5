#!/bin/sh
# Installs the Debian 12 packages the build, the tour and the tests need.
# Run as root.
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends \
    cmake make g++ libc6-dev pkg-config \
    libtomcrypt-dev libgtest-dev \
    python3 python3-pytest python3-pytest-xdist python3-pycryptodome \
    clang libclang-rt-14-dev
