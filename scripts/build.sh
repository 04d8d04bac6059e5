#!/bin/sh
# Configures and builds the host build into ./build (or ./build-asan with
# --sanitize). Extra arguments go to cmake's configure step.
set -eu
cd "$(dirname "$0")/.."
dir=build
flags=""
if [ "${1:-}" = "--sanitize" ]; then
    shift
    dir=build-asan
    flags="-DKIV_SANITIZE=ON"
fi
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo $flags "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
