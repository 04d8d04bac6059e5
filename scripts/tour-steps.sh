#!/bin/sh
# The tour itself; runs inside a private /tmp (see scripts/tour.sh).
set -u
build=$1
export PATH="$build/kiv-i2c:$build/fwupgrade:$build/wifisite-encode:$build/sim:$PATH"
sim="$build/sim/libmcusim.so"

# Run a command as the firmware would, showing it and its exit status.
step() {
    printf '\n$ %s\n' "$*"
    "$@"
    printf '[exit %d]\n' "$?"
}
# kiv-i2c talks to the simulated MCU through the preloaded simulator.
kiv() { LD_PRELOAD="$sim" kiv-i2c "$@"; }

echo "== The simulated router: an MCU at 0x58 that answers like a healthy one =="
step kiv
step mcusim show

echo
echo "== fwupgrade: an encrypted image, verified by the flash tool, then flashed =="
# A firmware build wraps its kernel for the flash tool and encrypts it with
# the build's key phrase (here the development phrase of this build).
head -c 300000 /dev/urandom > /tmp/kernel.bin
step mkuimage /tmp/kernel.bin /tmp/firmware.uimage "tour firmware"
step fwpack -p kiv-dev-test-key /tmp/firmware.uimage /tmp/firmware.bin
step fwupgrade /tmp/firmware.bin
step cmp /tmp/firmware.uimage /tmp/mtd/linux
step ls -l /tmp/mtd/linux
echo "-- an image that is not encrypted decrypts to noise: the flash tool turns it away"
step fwupgrade /tmp/firmware.uimage
