"""The MCU link: framed, arbitrated transfers and the request/reply exchange."""
import pytest

from kiv import CYCLE_PAUSES, FREE_LINE_TRANSFER, POLL_PAUSE, REPLY_PAUSE, transfers


@pytest.mark.parametrize("req_len, reply_len, expect", [
    # both: write, pause, read; each transfer arbitrates on its own
    (1, 2, dict(transfers=[(10, b"\x01\x01"), (11, b"\x02\x3c\x0f")],
                sleeps=CYCLE_PAUSES + [REPLY_PAUSE] + CYCLE_PAUSES)),
    # request only: no pause, no read
    (1, 0, dict(transfers=[(10, b"\x01\x01")], sleeps=CYCLE_PAUSES)),
    (3, 0, dict(transfers=[(10, b"\x03\x01\xa0\xa1")], sleeps=CYCLE_PAUSES)),
    # reply only: no write, but still the pause before the read
    (0, 2, dict(transfers=[(11, b"\x02\xff\xff")], sleeps=[REPLY_PAUSE] + CYCLE_PAUSES)),
    # neither: no driver is touched
    (0, 0, dict(transfers=[], sleeps=[])),
])
def test_exchange_shapes(router, req_len, reply_len, expect):
    r = router.run("linkprobe", "send", req_len, reply_len)
    assert (r.out, r.err) == ("result 0\n", "")
    assert transfers(router) == expect["transfers"]
    assert router.sleeps() == expect["sleeps"]
    n = len(expect["transfers"])
    assert router.gpio() == FREE_LINE_TRANSFER * n
    # Every transfer selects the MCU first.
    assert [e.fields[:2] for e in router.log({"i2c"}) if e.req == 7] == [["7", "0x58"]] * n
    assert router.line_held_at_exit() == [False]


@pytest.mark.parametrize("scenario, result, stdout, stderr", [
    ("fail write *", -1, "Could not write to I2C\n",
     "write request failed, write len:1 first byte:0x01 i2cres:-1\n"),
    ("fail read *", -2, "Could not read from I2C\n",
     "read request failed, read len:2 first byte:0x00 i2cres:-1\n"),
    # The slave address request fails, the transfer goes ahead anyway.
    ("fail addr *", 0, "Could not set slave address\n" * 2, ""),
])
def test_exchange_failures(router, scenario, result, stdout, stderr):
    router.scenario(scenario)
    r = router.run("linkprobe", "send", 1, 2)
    assert r.out == stdout + f"result {result}\n"
    assert r.err == stderr
    # No reply is read after a failed request.
    assert [req for req, _ in transfers(router)] == ([10] if result == -1 else [10, 11])
    # A failed transfer has given the line back.
    assert router.line_held_at_exit() == [False]


def test_release_with_nothing_held_does_nothing(router):
    assert router.run("linkprobe", "release").out == "release -1\n"
    assert router.gpio() == []


def gpio_opens(router):
    return [e.fields[1] for e in router.log({"open"}) if e.fields[0] == "gpio"]


def test_line_busy_for_one_attempt_then_free(router):
    router.scenario("line 0*20 1")
    r = router.run("linkprobe", "send", 1, 0)
    assert r.out == "Collision detected, retreve, failtimes:0\nresult 0\n"
    # Twenty polls 100 ms apart, then a second attempt on a new descriptor.
    assert router.gpio() == [0x1011] + [0x2a001004] * 20 + FREE_LINE_TRANSFER
    assert router.sleeps() == [POLL_PAUSE] * 20 + CYCLE_PAUSES
    assert len(gpio_opens(router)) == 2
    assert [e.fields[0] for e in router.log({"close"})].count("gpio") == 2


def test_release_failing_at_cycle_start_is_a_collision(router):
    router.scenario("fail release 1")
    r = router.run("linkprobe", "send", 1, 0)
    assert r.out == "Collision detected, retreve, failtimes:0\nresult 0\n"
    assert router.gpio() == [0x1011] + FREE_LINE_TRANSFER


def test_gpio_device_missing(router):
    router.scenario("missing gpio")
    r = router.run("linkprobe", "send", 1, 2)
    assert r.out == ("Error whilst opening /dev/gpio, wait a while and do again\n" * 10
                     + "Can not acquire mcu gpio\nresult -1\n")
    assert r.err == "write request failed, write len:1 first byte:0x01 i2cres:-1\n"
    assert router.sleeps() == [POLL_PAUSE] * 10
    assert gpio_opens(router) == ["-1"] * 10
    assert transfers(router) == []


@pytest.mark.parametrize("scenario", ["fail level *", "line 0"])
def test_a_line_that_never_frees_gives_up_after_ten_attempts(router, scenario):
    router.scenario(scenario)
    r = router.run("linkprobe", "send", 1, 0)
    assert r.out == ("".join(f"Collision detected, retreve, failtimes:{n}\n" for n in range(10))
                     + "Can not acquire mcu gpio\nresult -1\n")
    # Bounded: ten attempts of one cycle with twenty polls, each descriptor closed.
    assert router.sleeps() == [POLL_PAUSE] * 200
    assert len(gpio_opens(router)) == 10
    assert [e.fields[0] for e in router.log({"close"})].count("gpio") == 10
    assert transfers(router) == []
    assert router.line_held_at_exit() == [False]
