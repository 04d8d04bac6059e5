#!/bin/sh
# Installs what is needed, builds, and takes a short tour of the programs on
# the simulated router, in a private /tmp of its own.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh >/dev/null
scripts/build.sh >/dev/null
exec build/sim/privtmp -- /bin/sh scripts/tour-steps.sh "$PWD/build"
