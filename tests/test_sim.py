"""The simulated router is faithful: what a test sets up is what the tool meets."""
import time


def probe(router, *steps):
    return router.run("simprobe", *steps)


def test_bus_log_and_scenario_replies(router):
    router.scenario("reply 1 10 0e | 20 0e\nreply raw 07 08\n")
    r = probe(router, "open-i2c", "addr", "0x58", "w", "10", "01", "r", "11", "2", "r", "11", "2",
              "r", "11", "3", "r", "21", "2", "close-i2c")
    assert r.rc == 0
    # Each read takes the next reply; the last repeats, idle bus (0xFF) past its end.
    assert r.out.splitlines()[2:] == ["w 1", "r 2 10 0e", "r 2 20 0e", "r 3 20 0e ff", "r 2 07 08"]
    log = [(e.kind, e.fields) for e in router.log()]
    assert log[0][0] == "open" and log[0][1][0] == "i2c"
    assert log[1:6] == [
        ("i2c", ["7", "0x58", "0"]),
        ("i2c", ["10", "0x58", "1", "01", "01"]),
        ("i2c", ["11", "0x58", "2", "02", "10", "0e"]),
        ("i2c", ["11", "0x58", "2", "02", "20", "0e"]),
        ("i2c", ["11", "0x58", "3", "03", "20", "0e", "ff"]),
    ]
    assert log[-2][0] == "close" and log[-1] == ("exit", ["line=free"])


def test_healthy_mcu_by_default_and_other_addresses_unanswered(router):
    r = probe(router, "open-i2c", "addr", "0x58", "w", "10", "01", "r", "11", "2",
              "w", "10", "06", "r", "11", "1", "addr", "0x50", "w", "10", "01")
    assert r.out.splitlines()[2:] == ["w 1", "r 2 3c 0f", "w 1", "r 1 50", "addr 0", "w -1"]


def test_line_levels_poll_by_poll_and_claim(router):
    router.scenario("line 0*2 7 1\n")
    r = probe(router, "open-gpio", "g", "0x1011", *["g", "0x2a001004"] * 5, "g", "0x1012",
              "g", "0x1031")
    assert [l for l in r.out.splitlines() if l.startswith("level")] == [
        "level 0 0", "level 0 0", "level 0 7", "level 0 1", "level 0 1"]
    assert router.gpio() == [0x1011] + [0x2a001004] * 5 + [0x1012, 0x1031]
    # Claimed and never released: the simulator tells.
    assert router.line_held_at_exit() == [True]


def test_injected_failures(router):
    router.scenario("fail write 2\nfail read *\nfail addr 1\nfail release 1\nfail level 2\n"
                    "missing gpio 1\n")
    r = probe(router, "open-i2c", "addr", "0x58", "addr", "0x58", "w", "10", "01", "w", "10", "01",
              "w", "10", "01", "r", "11", "1", "open-gpio", "open-gpio", "g", "0x1011", "g", "0x1011",
              "g", "0x2a001004", "g", "0x2a001004", "g", "0x2a001004")
    assert r.out.splitlines() == [
        "open-i2c 1", "addr -1", "addr 0", "w 1", "w -1", "w 1", "r -1 00",
        "open-gpio -1", "open-gpio 1", "g -1", "g 0", "level 0 1", "level -1 -7", "level 0 1"]
    # A failed read leaves the caller's buffer as it was.
    assert router.attempts(11) == [bytes([1, 0])]


def test_missing_i2c_device(router):
    router.scenario("missing i2c\n")
    assert probe(router, "open-i2c").out == "open-i2c -1\n"
    assert [(e.kind, e.fields) for e in router.log({"open"})] == [("open", ["i2c", "-1"])]


def test_virtual_time_sleeps_are_recorded_not_waited(router):
    start = time.monotonic()
    r = probe(router, "usleep", "500000", "nanosleep", "4000", "clock_nanosleep", "100000",
              "sleep", "3600")
    assert r.rc == 0
    assert time.monotonic() - start < 30  # an hour of virtual sleep
    assert router.sleeps() == [500000, 4000, 100000, 3600 * 1000000]
    assert [e.t for e in router.log({"sleep"})] == [0, 500000, 504000, 604000]


def test_everything_else_passes_through_and_children_run_without_the_simulator(router):
    router.write("note", "plain file\n")
    r = probe(router, "cat", "/tmp/note", "sh", 'echo "preload=[$LD_PRELOAD]"; ls /tmp/note')
    assert r.out.splitlines() == ["plain file", "preload=[]", "/tmp/note", "sh 0"]


def test_mcu_remembers_what_it_was_told_across_runs(router):
    probe(router, "open-i2c", "addr", "0x58", "w", "10", "02,02", "w", "10", "08,01")
    probe(router, "open-i2c", "addr", "0x58", "w", "10", "19,01,09,02,01,06,08,ff,ff,01,ff,ff,01",
          "w", "10", "0c,01,00,01,03,04,01", "w", "10", "0c,02,00,01,04,03,01",
          "w", "10", "16,09,07,28,26,1e,3e,00,0f,3f,36" + ",ff" * 23)
    show = router.run("mcusim", "show").out
    for expected in ["host state   ready (2)", "green LED    on", "LAN          192.168.1.1",
                     "USB          free 13.4 GiB of 14.3 GiB", 'Wi-Fi        "Home-AP_2"']:
        assert expected in show
    # An empty-storage frame replaces the sizes shown.
    probe(router, "open-i2c", "addr", "0x58", "w", "10", "0c,00")
    assert "USB          no storage" in router.run("mcusim", "show").out


def test_private_tmp_is_private(router):
    router.write("mine", "x")
    r = router.run("/bin/sh", "-c", "ls /tmp")
    assert sorted(r.out.split()) == ["bin", "mcusim", "mine", "platform"]
