"""kiv-i2c: host state, client query, LEDs, display power and upgrade marks."""
import pytest

from kiv import REPLY_PAUSE, RETRY_PAUSE, USAGE, own_lines


@pytest.mark.parametrize("words, frame", [
    ("host sleep", "02 02 00"),
    ("host booting", "02 02 01"),
    ("host ready", "02 02 02"),
    ("host wifioff", "02 02 03"),
    ("host clear", "02 02 80"),
    ("host recovery", "02 02 05"),
    ("host reboot", "02 02 06"),
    ("upgrade start", "02 02 03"),  # the same frame as host wifioff
    ("upgrade startup", "02 02 03"),
    ("upgrade finish", "02 02 04"),
    ("upgrade finished", "02 02 04"),
    ("green_led on", "02 08 01"),
    ("green_led off", "02 08 00"),
    ("red_led on", "02 09 01"),
    ("red_led off", "02 09 00"),
    ("wm_led on", "02 12 01"),
    ("wm_led off", "02 12 00"),
    ("oled on", "02 12 01"),  # the display shares the wm LED's command
    ("oled off", "02 12 00"),
    ("pm_led on", "02 13 01"),
    ("pm_led off", "02 13 00"),
    ("led resume", "01 10"),
    ("host ready extra", "02 02 02"),  # extra words are ignored
])
def test_words_send_their_frame_and_read_nothing(router, words, frame):
    r = router.run("kiv-i2c", "gauge", *words.split())
    assert (r.rc, r.out, r.err) == (0, "", "")
    assert router.frames(10) == [bytes.fromhex(frame)]
    assert router.attempts(11) == []
    # Only the client query waits for an answer.
    assert REPLY_PAUSE not in router.sleeps()


@pytest.mark.parametrize("reply, status", [("05", 5), ("00", 0), ("c8", 200), ("ff", 255)])
def test_client_status_is_the_mcu_byte(router, reply, status):
    router.scenario(f"reply 3 {reply}\n")
    r = router.run("kiv-i2c", "gauge", "client")
    assert (r.rc, r.out) == (status, "")
    assert router.frames(10) == [b"\x01\x03"]
    assert router.frames(11) == [bytes([1, status])]


@pytest.mark.parametrize("words, scenario, line", [
    ("host ready", "silent", "issue host command ready failed, retry {}"),
    ("host clear", "fail write *", "issue host command clear failed, retry {}"),
    ("client", "silent", "issue client command failed, retry {}"),
    ("client", "fail read *", "issue client command failed, retry {}"),
])
def test_host_and_client_try_three_times_and_end_with_0(router, words, scenario, line):
    router.scenario(scenario + "\n")
    r = router.run("kiv-i2c", "gauge", *words.split())
    assert r.rc == 0
    assert own_lines(r.out) == [line.format(n) for n in (3, 2, 1)]
    assert len(router.attempts(10)) == 3
    # One second after each failed try, the last one included.
    assert router.sleeps().count(RETRY_PAUSE) == 3
    assert router.log({"sleep"})[-1].fields == [str(RETRY_PAUSE)]


def test_host_answered_on_the_second_try(router):
    router.scenario("fail write 1\n")
    r = router.run("kiv-i2c", "gauge", "host", "ready")
    assert (r.rc, own_lines(r.out)) == (0, ["issue host command ready failed, retry 3"])
    assert router.frames(10) == [b"\x02\x02\x02"]
    assert router.sleeps().count(RETRY_PAUSE) == 1


@pytest.mark.parametrize("words", ["green_led on", "pm_led off", "led resume"])
def test_indicators_end_with_the_failed_status_without_retry(router, words):
    router.scenario("silent\n")
    r = router.run("kiv-i2c", "gauge", *words.split())
    assert (r.rc, r.out) == (255, "Could not write to I2C\n")
    assert "write request failed" in r.err
    assert len(router.attempts(10)) == 1
    assert RETRY_PAUSE not in router.sleeps()


@pytest.mark.parametrize("words, frame", [("oled on", b"\x02\x12\x01"),
                                          ("upgrade finish", b"\x02\x02\x04")])
def test_display_and_upgrade_run_four_times_then_usage(router, words, frame):
    router.scenario("silent\n")
    r = router.run("kiv-i2c", "gauge", *words.split())
    assert (r.rc, own_lines(r.out)) == (1, USAGE.splitlines())
    assert router.attempts(10) == [frame] * 4
    assert RETRY_PAUSE not in router.sleeps()


def test_display_answered_on_the_third_run(router):
    router.scenario("fail write 1 2\n")
    r = router.run("kiv-i2c", "gauge", "oled", "off")
    assert (r.rc, own_lines(r.out)) == (0, [])
    assert router.attempts(10) == [b"\x02\x12\x00"] * 3


@pytest.mark.parametrize("words", [["upgrade"], ["upgrade", ""]])
def test_upgrade_without_a_mark_sends_nothing(router, words):
    r = router.run("kiv-i2c", "gauge", *words)
    assert (r.rc, r.out) == (0, "")
    assert router.log({"i2c"}) == []


@pytest.mark.parametrize("words", [
    "host", "host awake", "host Ready", "host upgrade",
    "green_led", "green_led blink", "red_led ON", "wm_led 1", "pm_led",
    "led", "led on", "led resumes",
    "oled", "oled dim",
    "upgrade begin", "upgrade star", "upgrade Start",
])
def test_wrong_or_missing_words_print_usage_and_send_nothing(router, words):
    r = router.run("kiv-i2c", "gauge", *words.split())
    assert (r.rc, r.out) == (1, USAGE)
    assert router.log({"i2c"}) == []


def test_mcu_shows_what_it_was_told(router):
    for words in ["host ready", "green_led on", "red_led off", "pm_led on", "oled on",
                  "led resume"]:
        assert router.run("kiv-i2c", "gauge", *words.split()).rc == 0
    show = router.run("mcusim", "show").out
    for line in ["host state   ready (2)", "green LED    on", "red LED      off",
                 "wm LED/OLED  on", "pm LED       on", "LED resume   sent"]:
        assert line in show
    router.run("kiv-i2c", "gauge", "upgrade", "start")
    router.run("kiv-i2c", "gauge", "wm_led", "off")
    show = router.run("mcusim", "show").out
    assert "host state   wifioff / upgrade start (3)" in show
    assert "wm LED/OLED  off" in show
