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
echo "== Host state, LEDs, display, charger and the MCU's firmware =="
step kiv gauge host ready
step kiv gauge green_led on
step kiv gauge oled on
step kiv charger
step kiv charger status
step kiv fw
printf '/tmp/mcu_fw holds "%s"\n' "$(cat /tmp/mcu_fw)"
step mcusim show
