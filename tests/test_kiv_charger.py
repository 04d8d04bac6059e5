"""kiv-i2c: charger type and status, MCU firmware, raw reads and writes."""
import pytest

from kiv import REPLY_PAUSE, RETRY_PAUSE, USAGE, own_lines


# --- charger -----------------------------------------------------------------

@pytest.mark.parametrize("d1, line", [
    (0x00, "No charger"),
    (0x01, "Charger type: Other"),
    (0x02, "Charger type: SDP"),
    (0x03, "Not define"),
    (0x04, "Charger type: DCP"),
    (0x08, "Charger type: CDP"),
    (0x10, "Not define"),
    (0xFF, "Not define"),
])
def test_charger_type(router, d1, line):
    router.scenario(f"reply 7 {d1:02x}\n")
    r = router.run("kiv-i2c", "charger")
    assert (r.rc, r.out) == (0, line + "\n")
    assert router.frames(10) == [b"\x01\x07"]
    assert router.frames(11) == [bytes([1, d1])]


@pytest.mark.parametrize("words, frame", [
    ([], b"\x01\x07"),
    (["status"], b"\x01\x04"),
    (["status", "extra"], b"\x01\x07"),  # exactly "charger status" dumps the status
    (["anything"], b"\x01\x07"),
    (["Status"], b"\x01\x07"),
])
def test_charger_words_choose_type_or_status(router, words, frame):
    r = router.run("kiv-i2c", "charger", *words)
    assert r.rc == 0
    assert router.frames(10) == [frame]


def test_charger_status_dumps_eleven_bytes(router):
    router.scenario("reply 4 01 02 03 04 05 06 07 08 09 0a 0b\n")
    r = router.run("kiv-i2c", "charger", "status")
    assert (r.rc, r.out) == (0, "Data Read: 0x01 0x02 0x03 0x04 0x05 0x06 0x07 0x08 0x09 0x0A 0x0B\n")
    assert router.frames(11) == [bytes([11]) + bytes(range(1, 12))]


@pytest.mark.parametrize("scenario, status", [("silent", 255), ("fail read *", 254)])
def test_silent_charger_tries_three_times_then_no_charger(router, scenario, status):
    router.scenario(scenario + "\n")
    r = router.run("kiv-i2c", "charger")
    assert r.rc == status
    assert own_lines(r.out) == ["issue charger command failed, retry 3",
                            "issue charger command failed, retry 2",
                            "issue charger command failed, retry 1", "No charger"]
    assert router.sleeps().count(RETRY_PAUSE) == 3
    assert len(router.attempts(10)) == 3


@pytest.mark.parametrize("scenario, status", [("silent", 255), ("fail read *", 254)])
def test_silent_status_and_fw_show_the_presets(router, scenario, status):
    router.scenario(scenario + "\n")
    router.write("mcu_fw", "B12")
    r = router.run("kiv-i2c", "charger", "status")
    assert (r.rc, own_lines(r.out)) == (status, ["Data Read:" + " 0xFF" * 10 + " 0x00"])
    r = router.run("kiv-i2c", "fw")
    assert (r.rc, own_lines(r.out)) == (status, ["Data Read: 0xFF 0xFF 0x00"])
    assert router.read("mcu_fw") == b"B12"
    assert RETRY_PAUSE not in router.sleeps()


# --- MCU firmware --------------------------------------------------------------

@pytest.mark.parametrize("reply, text", [
    ("01 07 00", "A07"),
    ("01 05 2a", "A05"),
    ("02 0c 00", "B12"),
    ("03 64 00", "C100"),
    ("09 03 00", "Unknown03"),
    ("00 ff 00", "Unknown25"),  # cut to nine characters
])
def test_fw_prints_the_reply_and_keeps_the_version(router, reply, text):
    router.scenario(f"reply 5 {reply}\n")
    router.write("mcu_fw", "a much longer old text")
    r = router.run("kiv-i2c", "fw", "ignored")
    d1, d2, d3 = reply.upper().split()
    assert (r.rc, r.out) == (0, f"Data Read: 0x{d1} 0x{d2} 0x{d3}\n")
    assert router.frames(10) == [b"\x01\x05"]
    assert router.read("mcu_fw") == text.encode()


# --- raw access in command mode ------------------------------------------------

def test_gauge_read(router):
    router.scenario("reply 4 0a 0b 0c 0d 0e\n")
    r = router.run("kiv-i2c", "gauge", "read", "0x04", "4")
    assert r.rc == 0
    assert r.out.splitlines() == ["Data Read[1]: 0x0A", "Data Read[2]: 0x0B",
                                  "Data Read[3]: 0x0C", "Data Read[4]: 0x0D"]
    assert router.frames(10) == [b"\x01\x04"]
    assert router.frames(11) == [b"\x04\x0a\x0b\x0c\x0d"]
    assert REPLY_PAUSE in router.sleeps()


@pytest.mark.parametrize("count, lines", [("0", 0), ("19", 19), ("3x", 3), ("x", 0)])
def test_gauge_read_counts(router, count, lines):
    r = router.run("kiv-i2c", "gauge", "read", "0x11", count)
    assert r.rc == 0
    assert len(r.out.splitlines()) == lines
    assert router.frames(10) == [b"\x01\x11"]  # sent even when nothing is read
    assert [f[0] for f in router.frames(11)] == ([lines] if lines else [])


@pytest.mark.parametrize("scenario, status", [("silent", -1), ("fail read *", -2)])
def test_gauge_read_failure(router, scenario, status):
    router.scenario(scenario + "\n")
    r = router.run("kiv-i2c", "gauge", "read", "0x04", "2")
    assert (r.rc, own_lines(r.out)) == (status & 0xFF, [f"Data read failed, result:{status}"])


def test_gauge_write_usage_example_sets_host_booting(router):
    r = router.run("kiv-i2c", "gauge", "write", "0x58", "2", "0x02", "0x01")
    assert (r.rc, r.out) == (0, "Data write[1]: 0x02\nData write[2]: 0x01\n")
    assert [(e.fields[1], e.frame) for e in router.log({"i2c"}) if e.req == 10] == [
        ("0x58", b"\x02\x02\x01")]
    assert router.attempts(11) == []
    assert "host state   booting (1)" in router.run("mcusim", "show").out


@pytest.mark.parametrize("words, addr, frame", [
    ("58 1 0x10", "0x58", b"\x01\x10"),  # no "0x": the address stays the MCU's
    ("0x58 3 0x15 0xf6 0x123 extra", "0x58", b"\x03\x15\xf6\x12"),
    ("0x58 19" + " 0xaa" * 19, "0x58", b"\x13" + b"\xaa" * 19),
])
def test_gauge_write_frames(router, words, addr, frame):
    r = router.run("kiv-i2c", "gauge", "write", *words.split())
    assert r.rc == 0
    assert [(e.fields[1], e.frame) for e in router.log({"i2c"}) if e.req == 10] == [(addr, frame)]
    assert len(r.out.splitlines()) == frame[0]


def test_gauge_write_count_0_sends_nothing(router):
    r = router.run("kiv-i2c", "gauge", "write", "0x58", "0")
    assert (r.rc, r.out) == (0, "")
    assert router.log({"i2c"}) == []


def test_gauge_write_to_another_slave_fails(router):
    r = router.run("kiv-i2c", "gauge", "write", "0x50", "1", "0x01")
    assert r.rc == 255
    assert own_lines(r.out) == ["Data write[1]: 0x01", "Data write failed, result:-1"]
    assert [e.fields[1] for e in router.log({"i2c"}) if e.req == 10] == ["0x50"]


# --- raw access in normal mode -------------------------------------------------

def test_normal_read(router):
    router.scenario("reply raw 07 08 09\n")
    r = router.run("kiv-i2c", "normal", "read", "0x58", "3")
    assert r.out.splitlines() == ["read addr:0x58 length 3 return:3", "read data [1]:0x07",
                                  "read data [2]:0x08", "read data [3]:0x09"]
    assert r.rc == 3  # the driver's result
    assert [e.req for e in router.log({"i2c"})] == [7, 21]
    assert REPLY_PAUSE not in router.sleeps()


def test_normal_read_failure_still_prints_the_bytes(router):
    router.scenario("fail read *\n")
    r = router.run("kiv-i2c", "normal", "read", "5a", "2")  # no "0x": the address stays 0x58
    assert r.rc == 255
    assert own_lines(r.out) == ["read addr:0x58 length 2 return:-1", "read data [1]:0x00",
                            "read data [2]:0x00"]


@pytest.mark.parametrize("n, value, sendcode, data", [
    ("2", "0x0102", "0x0102", "02 01"),
    ("5", "0x1234", "0x1234", "34 12 00 00 00"),
    ("2", "7", "0x0007", "07 00"),
    ("4", "-1", "0xffffffff", "ff ff ff ff"),
    ("4", "0x1ffffffff", "0x7fffffff", "ff ff ff 7f"),  # held to the signed 32-bit range
    ("4", "-0x1ffffffff", "0x80000000", "00 00 00 80"),
    ("1", "zz", "0x0000", "00"),
    ("0", "0x12", "0x0012", ""),
])
def test_normal_write_sends_the_value_low_byte_first(router, n, value, sendcode, data):
    r = router.run("kiv-i2c", "normal", "write", "0x58", n, value)
    data = bytes.fromhex(data)
    assert r.out.splitlines() == [
        f"write addr:0x58 length {n} sendcode:{sendcode}",
        f"write addr:0x58 length {n} result:{n}",
    ] + [f"write data [{i}]:0x{b:02x}" for i, b in enumerate(data, 1)]
    assert router.frames(31) == [bytes([len(data)]) + data]
    assert r.rc == len(data)  # the driver's result


def test_normal_write_to_another_slave_fails(router):
    r = router.run("kiv-i2c", "normal", "write", "0x50", "1", "0xab")
    assert r.rc == 255
    assert own_lines(r.out) == ["write addr:0x50 length 1 sendcode:0x00ab",
                            "write addr:0x50 length 1 result:-1", "write data [1]:0xab"]


def test_normal_with_another_word_does_nothing(router):
    r = router.run("kiv-i2c", "normal", "erase", "0x58", "1", "0x01")
    assert (r.rc, r.out) == (0, "")
    assert router.log({"i2c"}) == []


# --- malformed raw command lines -----------------------------------------------

@pytest.mark.parametrize("words", [
    "gauge read",
    "gauge read 0x04",
    "gauge read 04 4",
    "gauge read 0xzz 4",
    "gauge read 0x 4",
    "gauge read 0x04 20",
    "gauge read 0x04 -1",
    "gauge read 0x04 4294967297",
    "gauge read 0x04 99999999999999999999999",
    "gauge write 0x58",
    "gauge write 0x58 2 0x02",
    "gauge write 0x58 2 0x02 01",
    "gauge write 0x58 2 zz 0x01",
    "gauge write 0x58 20" + " 0x01" * 20,
    "gauge write 0x58 -1 0x01",
    "gauge write 0x58 4294967297 0x01",
    "normal read 0x58",
    "normal read 0x58 20",
    "normal read 0x58 -3",
    "normal read 0x58 99999999999999999999999",
    "normal write 0x58 2",
    "normal write 0x58 20 0x1",
    "normal write 0x58 -1 0x1",
    "normal write 0x58 4294967298 0x1",
    "write 0x58 2 0x02 0x01",  # raw writes exist only under gauge and normal
])
def test_malformed_raw_lines_print_usage_and_send_nothing(router, words):
    r = router.run("kiv-i2c", *words.split())
    assert (r.rc, r.out, r.err) == (1, USAGE, "")
    assert router.log({"i2c"}) == []
