"""Battery gauge readings and their cache files in /tmp."""
import pytest

from kiv import USAGE, own_lines, transfers


@pytest.mark.parametrize("word, reply, line, cache, value", [
    ("voltage", "10 0e", "Voltage: 3600 mV", "gauge_voltage", "3600"),
    ("voltage", "ff ff", "Voltage: 65535 mV", "gauge_voltage", "65535"),
    ("percentage", "50", "Battery: 80 %", "gauge_percentage", "80"),
    ("current", "38 ff", "Current: -200 mA", "gauge_current", "-200"),
    ("current", "ff 7f", "Current: 32767 mA", "gauge_current", "32767"),
    ("temp", "a5 0b", "Temperature: 24.95 'C", "gauge_temp", "24.95"),
    ("temp", "ab 0a", "Temperature: -0.05 'C", "gauge_temp", "-0.05"),
    ("temp", "00 00", "Temperature: -273.15 'C", "gauge_temp", "-273.15"),
    ("temp", "ff ff", "Temperature: 6280.35 'C", "gauge_temp", "6280.35"),
    ("state", "01 02 0a ff 05", "Data Read: 0x01 0x02 0x0A 0xFF", "gauge_state",
     "0x01 0x02 0x0A 0xFF"),
    ("fw", "17", "Data Read: 0x17", "gauge_fw", "23"),
])
def test_readings_print_and_cache_the_fresh_value(router, word, reply, line, cache, value):
    code = {"voltage": 1, "percentage": 6, "current": 10, "temp": 20, "state": 4, "fw": 17}[word]
    count = {"voltage": 2, "percentage": 1, "current": 2, "temp": 2, "state": 5, "fw": 1}[word]
    router.scenario(f"reply {code} {reply}")
    # A longer old value leaves no trailing characters behind.
    router.write(cache, "123456789012345")
    r = router.run("kiv-i2c", "gauge", word, "extra", "words")
    assert (r.rc, r.out) == (0, line + "\n")
    assert router.read(cache) == value.encode()
    assert transfers(router) == [(10, bytes([1, code])),
                                 (11, bytes([count]) + bytes.fromhex(reply))]


@pytest.mark.parametrize("word, cached, line", [
    ("voltage", None, "Voltage: 0 mV"),
    ("voltage", "", "Voltage: 0 mV"),
    ("voltage", "abc", "Voltage: 0 mV"),
    ("voltage", " 3700\n", "Voltage: 3700 mV"),
    ("voltage", "99999999999", "Voltage: 0 mV"),
    ("percentage", None, "Battery: 0 %"),
    ("percentage", "", "Battery: 70 %"),
    ("percentage", "abc", "Battery: 70 %"),
    ("percentage", "55", "Battery: 55 %"),
    ("current", "-120", "Current: -120 mA"),
    ("current", "x1", "Current: 0 mA"),
])
def test_a_silent_mcu_gives_the_cached_value(router, word, cached, line):
    router.scenario("silent")
    cache = f"gauge_{word}"
    if cached is not None:
        router.write(cache, cached)
    r = router.run("kiv-i2c", "gauge", word)
    assert (r.rc, own_lines(r.out)) == (255, [line])
    assert "write request failed" in r.err
    assert router.read(cache) == (None if cached is None else cached.encode())


@pytest.mark.parametrize("word, line", [
    ("state", "Data Read: 0xFF 0xFF 0xFF 0xFF"),
    ("fw", "Data Read: 0xFF"),
])
def test_state_and_fw_show_the_presets_when_no_reply_arrives(router, word, line):
    router.scenario("fail read *")
    router.write(f"gauge_{word}", "earlier")
    r = router.run("kiv-i2c", "gauge", word)
    assert (r.rc, own_lines(r.out)) == (254, [line])
    assert router.read(f"gauge_{word}") == b"earlier"


def test_temperature_not_ready_leaves_the_cache(router):
    router.scenario("silent")
    router.write("gauge_temp", "21.00")
    r = router.run("kiv-i2c", "gauge", "temp")
    assert own_lines(r.out) == ["Temperature: Not Ready"] * 4 + USAGE.splitlines()
    assert router.read("gauge_temp") == b"21.00"


@pytest.mark.parametrize("offset, byte", [
    ("12.7", 0x7F), ("-12.8", 0x80), ("0.15", 0x01), ("-1.27", 0xF4), ("12.65", 0x7E),
    ("0", 0x00),
])
def test_temp_offset_sends_tenths_as_a_signed_byte(router, offset, byte):
    r = router.run("kiv-i2c", "gauge", "temp_offset", offset)
    assert (r.rc, r.out) == (0, "")
    assert transfers(router) == [(10, bytes([2, 0x15, byte]))]
    assert router.sleeps().count(500000) == 0  # nothing is read back


@pytest.mark.parametrize("words, line", [
    (["12.71"], "Invalid calibration value:12.71"),
    (["-12.81"], "Invalid calibration value:-12.81"),
    (["abc"], "Invalid calibration value:abc"),
    (["nan"], "Invalid calibration value:nan"),
    ([], "Insufficient parameters : kiv-i2c gauge temp_offset XX, XX is a number between "
         "-12.8 to 12.7."),
    ([""], "Insufficient parameters : kiv-i2c gauge temp_offset XX, XX is a number between "
           "-12.8 to 12.7."),
])
def test_temp_offset_refused_four_times_then_usage(router, words, line):
    r = router.run("kiv-i2c", "gauge", "temp_offset", *words)
    assert (r.rc, r.out) == (1, (line + "\n") * 4 + USAGE)
    assert transfers(router) == []


def test_temp_offset_with_a_silent_mcu(router):
    router.scenario("silent")
    r = router.run("kiv-i2c", "gauge", "temp_offset", "1.5")
    # Four tries, then the usage for the last -1.
    assert (r.rc, own_lines(r.out)) == (1, USAGE.splitlines())
    assert transfers(router) == [(10, bytes([2, 0x15, 15]))] * 4
