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

echo
echo "== Status feeds for the display: addresses, Internet, Wi-Fi name, users, storage =="
(
    # The firmware's attribute store and the DHCP server's leases.
    mkdir -p /tmp/platform /tmp/bin
    printf '%s\n' lan0_ipaddr=192.168.1.1 wan0_ipaddr=10.0.0.138 >/tmp/platform/nvram
    printf '%s\n' 'wl0_ssid_rule 0 ssid=Home-AP_2' 'storage_state_rule 0 insert_state=1' \
        'storage_state_rule 1 insert_state=0' 'storage_state_rule 2 insert_state=1' \
        >/tmp/platform/attrs
    printf '%s\n' '1700000000 aa:bb:cc:00:00:01 192.168.1.10 phone *' \
        '1700000000 aa:bb:cc:00:00:02 192.168.1.11 laptop *' >/tmp/dhcp.leases
    # A USB stick and a Mirro disk, as the router's mount and df list them.
    printf '%s\n' '#!/bin/sh' 'echo "/dev/sda1 on /media/USB type vfat (rw,relatime)"' \
        'echo "/dev/sdb1 on /media/Mirro type ext4 (ro,noatime)"' >/tmp/bin/mount
    printf '%s\n' '#!/bin/sh' 'echo "/dev/sda1 15000000 1000000 14000000 7% /media/USB"' \
        'echo "/dev/sdb1 3900000 900000 3000000 23% /media/Mirro"' >/tmp/bin/df
    chmod +x /tmp/bin/mount /tmp/bin/df
    export PATH="/tmp/bin:$PATH"
    step kiv lan ip
    step kiv wan ip
    step kiv internet on
    step kiv wifi ssid
    step kiv wifi user
    step kiv wifi usb_1
    step kiv wifi sd
    step kiv wifi mirro
    step kiv wifi storage
    step mcusim show
)

echo
echo "== wifisite-encode: the site-survey list, second fields in base64 =="
printf '6$Home-AP$11:22:33:44:55:66$WPA2PSK$-48\n11$Cafe Guest$66:55:44:33:22:11$NONE$-71\n' \
    >/tmp/wifi_site_not_encode
step cat /tmp/wifi_site_not_encode
step wifisite-encode
step cat /tmp/wifi_site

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
