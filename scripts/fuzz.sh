#!/bin/sh
# Builds the libFuzzer harnesses with clang into ./build-fuzz and runs each
# for a bounded time (fuzz/run.py; needs root for the private /tmp).
#   scripts/fuzz.sh                      every harness, 12 s each (CI)
#   scripts/fuzz.sh --seconds 600 fuzz_kiv_words    longer, by hand
# Corpora grow in build-fuzz/fuzz-work/corpus and are kept between runs;
# crash inputs land in build-fuzz/fuzz-work/crashes.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-fuzz -DKIV_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)"
if [ $# -eq 0 ]; then
    set -- --seconds 12
fi
exec /usr/bin/python3 fuzz/run.py --build build-fuzz "$@"
