"""kiv-i2c's front end: word tree, usage, dispatcher retries, exit status, lock."""
import fcntl
import os
import time

import pytest

from kiv import USAGE, own_lines, transfers


@pytest.mark.parametrize("words", [
    [], ["gauge"], ["gauge", "bogus"], ["GAUGE", "voltage"], ["bogus"],
    ["wifi"], ["internet"], ["wan"], ["lan"], ["normal"],
    ["wifi", "bogus"], ["internet", "bogus"], ["wan", "mac"], ["lan", "bogus"],
    # raw writes exist only under gauge and normal
    ["write", "0x58", "2", "0x02", "0x01"],
    # a path that needs another word
    ["gauge", "host"], ["gauge", "read", "0x04"], ["gauge", "write", "0x58"],
    ["gauge", "led"], ["gauge", "green_led"], ["gauge", "pm_led"],
    ["normal", "read", "0x58"], ["normal", "write", "0x58", "2"],
])
def test_missing_or_unknown_words_print_the_usage(router, words):
    r = router.run("kiv-i2c", *words)
    assert (r.rc, r.out) == (1, USAGE)
    assert transfers(router) == []
    # The I2C device was opened and is closed again on the way out.
    assert [e.fields[0] for e in router.log({"open", "close"})] == ["i2c", "i2c"]


def test_normal_with_another_word_does_nothing(router):
    r = router.run("kiv-i2c", "normal", "status")
    assert (r.rc, r.out) == (0, "")
    assert transfers(router) == []


@pytest.mark.parametrize("scenario, lines, rc", [
    # keeps failing: four runs, the last status is the exit status
    ("fail read *", ["Temperature: Not Ready"] * 4, 254),
    # a last -1 also ends in the usage
    ("fail write *", ["Temperature: Not Ready"] * 4 + USAGE.splitlines(), 1),
    # succeeds on its second run
    ("fail read 1", ["Temperature: Not Ready", "Temperature: 24.95 'C"], 0),
    ("", ["Temperature: 24.95 'C"], 0),
])
def test_dispatcher_runs_a_failing_handler_up_to_four_times(router, scenario, lines, rc):
    router.scenario(scenario)
    r = router.run("kiv-i2c", "gauge", "temp")
    assert (r.rc, own_lines(r.out)) == (rc, lines)
    assert [req for req, _ in transfers(router)].count(10) == lines.count("Temperature: Not Ready") + (rc == 0)


def test_a_handler_failing_with_minus_one_ends_in_the_usage(router):
    r = router.run("kiv-i2c", "gauge", "temp_offset", "13")
    assert r.rc == 1
    assert r.out == "Invalid calibration value:13\n" * 4 + USAGE


@pytest.mark.parametrize("scenario, rc", [("", 0), ("fail write *", 255), ("fail read *", 254)])
def test_exit_status_is_the_low_byte_of_the_result(router, scenario, rc):
    router.scenario(scenario)
    assert router.run("kiv-i2c", "gauge", "voltage").rc == rc


def test_runs_wait_for_the_lock_and_never_interleave_on_the_bus(router):
    lock_file = router.write("kiv-i2c.lock", "")
    # A slow command: every attempt polls a line that never frees.
    router.scenario("fail level *")
    with open(lock_file, "w") as held:
        fcntl.lockf(held, fcntl.LOCK_EX)
        runs = [router.start("kiv-i2c", "gauge", "voltage") for _ in range(2)]
        time.sleep(0.5)
        # While someone else holds the lock, neither run touches the bus.
        assert all(p.poll() is None for p in runs)
        assert router.log({"i2c", "gpio"}) == []
        fcntl.lockf(held, fcntl.LOCK_UN)
    for p in runs:
        p.communicate(timeout=60)
    pids = [e.pid for e in router.log({"i2c", "gpio", "sleep"})]
    blocks = [pid for i, pid in enumerate(pids) if i == 0 or pid != pids[i - 1]]
    assert len(blocks) == 2 and blocks[0] != blocks[1]


def test_runs_without_the_lock_when_the_lock_file_cannot_be_made(router):
    # /tmp/kiv-i2c.lock is a directory: no lock, no message, the command runs.
    os.mkdir(router.tmp / "kiv-i2c.lock")
    r = router.run("kiv-i2c", "gauge", "voltage")
    assert (r.rc, r.out) == (0, "Voltage: 3900 mV\n")
