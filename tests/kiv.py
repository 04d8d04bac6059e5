"""What kiv-i2c tests share: the usage text and bus-log shorthands."""

USAGE = """\
kiv-i2c [gauge|write|charger|fw] ...
kiv-i2c gauge [voltage|host|client|state|fw|read|percentage|current|green_led|red_led] ...
kiv-i2c gauge host [sleep|booting|ready|wifioff|clear|reboot|recovery]
kiv-i2c gauge read [address] [number]
kiv-i2c gauge green_led [on|off]
kiv-i2c gauge red_led [on|off]
kiv-i2c gauge temp
kiv-i2c gauge temp_offset XX, XX is a number between -12.8 to 12.7
kiv-i2c gauge oled [on|off]
kiv-i2c gauge upgrade [start|finish]
kiv-i2c wifi [user|usb_1|usb_2|mirro|sd|storage|ssid]
kiv-i2c internet [on|off]
kiv-i2c wan ip
kiv-i2c lan ip
ex: kiv-i2c gauge read 0x04 4
kiv-i2c write [I2C addr] [number] [data0] [data1]....
ex: kiv-i2c write 0x58 2 0x02 0x01
"""

# One arbitrated transfer on a free line, as the GPIO driver sees it:
# three release-check-claim cycles, then the release after the transfer.
FREE_LINE_TRANSFER = [0x1011, 0x2a001004, 0x1012, 0x1031] * 3 + [0x1011]
CYCLE_PAUSES = [4000] * 3
POLL_PAUSE = 100000
REPLY_PAUSE = 500000
RETRY_PAUSE = 1000000  # between the tries of host, client and charger


def transfers(router):
    """(request, frame) of every I2C data transfer, failed ones too."""
    return [(e.req, e.frame) for e in router.log({"i2c"}) if e.req != 7]


LINK_MESSAGES = ("Could not write to I2C", "Could not read from I2C", "Could not set slave address",
                 "Can not acquire mcu gpio")


def own_lines(out):
    """Standard output without the link's own failure lines."""
    return [l for l in out.splitlines() if l not in LINK_MESSAGES]
