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
step kiv gauge voltage
step kiv gauge percentage
step kiv gauge current
step kiv gauge temp
step kiv gauge state
step kiv gauge fw
step kiv gauge temp_offset 1.5
echo
echo "The last good readings stay in /tmp for the firmware's other components:"
for f in /tmp/gauge_*; do printf '  %s: %s\n' "$f" "$(cat "$f")"; done
echo
echo "Each transfer arbitrates for the bus over the GPIO line; the simulator's bus log:"
tail -n 6 /tmp/mcusim/bus.log
step mcusim show

echo
echo "== wifisite-encode: the site-survey list, second fields in base64 =="
printf '6$Home-AP$11:22:33:44:55:66$WPA2PSK$-48\n11$Cafe Guest$66:55:44:33:22:11$NONE$-71\n' \
    >/tmp/wifi_site_not_encode
step cat /tmp/wifi_site_not_encode
step wifisite-encode
step cat /tmp/wifi_site
