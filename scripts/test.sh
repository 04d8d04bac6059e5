#!/bin/sh
# Installs what is needed, builds, and runs every test (unit and end to end).
#   scripts/test.sh              the normal build
#   scripts/test.sh --sanitize   built with AddressSanitizer and UBSan
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
dir=build
if [ "${1:-}" = "--sanitize" ]; then
    dir=build-asan
fi
scripts/build.sh "$@"
ctest --test-dir "$dir" --output-on-failure -j2
