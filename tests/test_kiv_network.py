"""Network feeds of kiv-i2c: addresses, Internet state, Wi-Fi name and users
reach the MCU's display as the frames it expects."""
import pytest

from kiv import USAGE

USAGE_FIRST = USAGE.splitlines()[0]

B = 255  # a blank place on the display
SSID = ("wl0_ssid_rule", 0, "ssid")


def frame(*data):
    return bytes([len(data), *data])


def ssid_frame(n, codes):
    return frame(22, n, *codes, *[B] * (32 - len(codes)))


@pytest.mark.parametrize("words, variable, value, digits", [
    (["lan", "ip"], "lan0_ipaddr", "192.168.1.1", [1, 9, 2, 1, 6, 8, B, B, 1, B, B, 1]),
    (["wan", "ip"], "wan0_ipaddr", "10.0.0.138", [B, 1, 0, B, B, 0, B, B, 0, 1, 3, 8]),
    (["wan", "ip"], "wan0_ipaddr", "0.0.0.0", [B, B, 0] * 4),
    (["wan", "ip"], "wan0_ipaddr", None, [B] * 12),
    (["wan", "ip"], "wan0_ipaddr", "", [B] * 12),
    (["lan", "ip"], "lan0_ipaddr", None, [B] * 12),
    (["lan", "ip"], "lan0_ipaddr", "300.1.2.3", [B, 4, 4, B, B, 1, B, B, 2, B, B, 3]),
    # Past the device's 32-bit long, strtol holds at its limits: 0x7fffffff
    # and -0x80000000, whose low bytes are 255 and 0.
    (["lan", "ip"], "lan0_ipaddr", "4294967296.-4294967296.1.2",
     [2, 5, 5, B, B, 0, B, B, 1, B, B, 2]),
    # Short and odd texts: a missing number is blank, an empty one reads as 0.
    (["wan", "ip"], "wan0_ipaddr", "10.0.0", [B, 1, 0, B, B, 0, B, B, 0, B, B, B]),
    (["wan", "ip"], "wan0_ipaddr", "1..2.3", [B, B, 1, B, B, 0, B, B, 2, B, B, 3]),
    (["lan", "ip"], "lan0_ipaddr", "192.168.1.1/24 up", [1, 9, 2, 1, 6, 8, B, B, 1, B, B, 1]),
    # Words after "ip" are ignored.
    (["lan", "ip", "now", "please"], "lan0_ipaddr", "192.168.1.1",
     [1, 9, 2, 1, 6, 8, B, B, 1, B, B, 1]),
])
def test_address_frames(router, words, variable, value, digits):
    router.nvram({variable: value})
    r = router.run("kiv-i2c", *words)
    assert (r.rc, r.out, r.err) == (0, "", "")
    code = 25 if words[0] == "lan" else 24
    assert router.frames(10) == [frame(code, *digits)]


@pytest.mark.parametrize("word, scenario, attempts, rc", [
    ("on", "", 1, 0),
    ("off", "", 1, 0),
    # "on" is run again while its push fails; "off" never is, and its failure
    # shows only in the exit status.
    ("on", "fail write 1\n", 2, 0),
    ("off", "fail write *\n", 1, 255),
])
def test_internet_state(router, word, scenario, attempts, rc):
    router.scenario(scenario)
    r = router.run("kiv-i2c", "internet", word)
    assert r.rc == rc
    assert router.attempts(10) == [frame(23, int(word == "on"))] * attempts
    assert ("write request failed" in r.err) == bool(scenario)


LETTERS_33 = "abcdefghijklmnopqrstuvwxyzABCDEFG"


@pytest.mark.parametrize("name, expected", [
    ("Home-AP_2", ssid_frame(9, [7, 40, 38, 30, 62, 0, 15, 63, 54])),
    ("Cafe Guest", ssid_frame(10, [2, 26, 31, 30, B, 6, 46, 30, 44, 45])),
    ("(x)", ssid_frame(3, [64, 49, 65])),
    (LETTERS_33, ssid_frame(32, list(range(26, 52)) + list(range(0, 6)))),
    ("", ssid_frame(0, [])),
    (None, ssid_frame(0, [])),  # not in the store: an empty name
    # Each byte of a multi-byte character is one the display cannot show.
    ("Café", ssid_frame(5, [2, 26, 31, B, B])),
])
def test_network_name_frame(router, name, expected):
    router.attrs({} if name is None else {SSID: name.encode()})
    r = router.run("kiv-i2c", "wifi", "ssid")
    assert (r.rc, r.out) == (0, "")
    assert router.frames(10) == [expected]


@pytest.mark.parametrize("leases, users", [
    (None, 0),
    (b"1 aa:bb 192.168.1.10 a *\n2 cc:dd 192.168.1.11 b *\n3 ee:ff 192.168.1.12 c *", 3),
    (b"lease\n" * 300, 300),
    # A line of 5000 bytes is read in pieces of 2047: three counts, and one more.
    (b"x" * 5000 + b"\n" + b"lease\n", 4),
])
def test_user_count(router, leases, users):
    if leases is not None:
        router.write("dhcp.leases", leases)
    r = router.run("kiv-i2c", "wifi", "user")
    assert (r.rc, r.out) == (0, f"Users {users}\n")
    assert router.frames(10) == [frame(11, users & 0xFF)]


@pytest.mark.parametrize("word", ["ssid", "user"])
def test_extra_word_is_refused(router, word):
    router.attrs({SSID: "Home"})
    router.write("dhcp.leases", "lease\n")
    r = router.run("kiv-i2c", "wifi", word, "now")
    assert r.rc == 1
    assert r.out.splitlines()[0] == USAGE_FIRST
    assert router.attempts(10) == []


def test_display_shows_what_was_pushed(router):
    router.nvram({"lan0_ipaddr": "192.168.1.1", "wan0_ipaddr": "10.0.0.138"})
    router.attrs({SSID: "Home-AP_2"})
    router.write("dhcp.leases", "a\nb\n")
    for words in (["lan", "ip"], ["wan", "ip"], ["internet", "on"], ["wifi", "ssid"],
                  ["wifi", "user"]):
        assert router.run("kiv-i2c", *words).rc == 0
    show = router.run("mcusim", "show").out
    for line in ["LAN          192.168.1.1", "WAN          10.0.0.138", "Internet     on",
                 'Wi-Fi        "Home-AP_2"', "Users        2"]:
        assert line in show
