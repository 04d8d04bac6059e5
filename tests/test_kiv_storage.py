"""Storage feeds of kiv-i2c: what the attribute store says is inserted, and
what mount and df say about it, reach the MCU's display as sizes."""
import pytest

from kiv import USAGE

USAGE_FIRST = USAGE.splitlines()[0]

RULE = "storage_state_rule"
ENTRY = {"USB": 0, "SD": 1, "Mirro": 2}

# What the device's mount and df print for each kind of storage.
MOUNT = {
    "USB": "/dev/sda1 on /media/USB type vfat (rw,relatime,fmask=0022)",
    "USB-ro": "/dev/sda1 on /media/USB type vfat (ro,relatime)",
    "SD": "/dev/mmcblk0p1 on /media/SD type vfat (ro,relatime)",
    "Mirro": "/dev/sdb1 on /media/Mirro type ext4 (rw,noatime)",
}
DF = {
    "USB": "/dev/sda1 15000000 1000000 14000000 7% /media/USB",
    "SD": "/dev/mmcblk0p1 7800000 800000 7000000 10% /media/SD",
    "Mirro": "/dev/sdb1 3900000 900000 3000000 23% /media/Mirro",
}


def frame(*data):
    return bytes([len(data), *data])


USB_FRAMES = [frame(12, 1, 0, 1, 3, 4, 1), frame(12, 2, 0, 1, 4, 3, 1)]


def set_up(router, inserted, mounts, dfs):
    """`inserted`: device names whose insert_state is "1"; `mounts`, `dfs`:
    keys of MOUNT and DF that the fake commands print. Each start of a fake
    command is noted in /tmp/probes."""
    router.attrs({(RULE, ENTRY[d], "insert_state"): "1" for d in inserted})
    for cmd, lines in (("mount", [MOUNT[m] for m in mounts]), ("df", [DF[d] for d in dfs])):
        body = "".join(line + "\n" for line in lines)
        router.fake(cmd, f"echo {cmd} >> /tmp/probes\ncat <<'EOF'\n{body}EOF\n")


def probes(router):
    return (router.read("probes") or b"").decode().split()


@pytest.mark.parametrize("words, inserted, mounts, dfs, line, frames", [
    (["storage"], [], ["USB"], ["USB"], "Get All Storage pluged:0 free:0 total:0",
     [frame(15, 0)]),
    (["usb_1"], ["USB"], ["USB", "SD"], ["USB", "SD"], "Get USB pluged:2 free:14000000 total:15000000",
     USB_FRAMES),
    (["usb_1"], ["USB"], ["USB-ro"], ["USB"], "Get USB pluged:1 free:14000000 total:15000000",
     USB_FRAMES),
    (["sd"], ["SD", "USB"], ["USB"], ["USB"], "Get SD pluged:0 free:0 total:0", [frame(14, 0)]),
    (["sd", "now"], ["SD"], ["SD"], ["SD"], "Get SD pluged:1 free:7000000 total:7800000",
     [frame(14, 1, 0, 0, 6, 7, 1), frame(14, 2, 0, 0, 7, 4, 1)]),
    (["mirro"], ["Mirro"], ["Mirro"], ["Mirro"], "Get Mirro pluged:2 free:3000000 total:3900000",
     [frame(13, 1, 0, 0, 2, 9, 1), frame(13, 2, 0, 0, 3, 7, 1)]),
    (["usb_2"], ["Mirro"], ["Mirro"], ["Mirro"], "Get Mirro pluged:2 free:3000000 total:3900000",
     [frame(13, 1, 0, 0, 2, 9, 1), frame(13, 2, 0, 0, 3, 7, 1)]),
    # Mounted, but df says nothing about it: sizes of zero.
    (["usb_1"], ["USB"], ["USB"], [], "Get USB pluged:2 free:0 total:0",
     [frame(12, 1, 0, 0, 0, 0, 0), frame(12, 2, 0, 0, 0, 0, 0)]),
    # All three: 24000000 free of 26700000 KiB (22.9 of 25.5 GiB); "pluged:"
    # is the highest of the three states.
    (["storage"], ["USB", "SD", "Mirro"], ["USB-ro", "SD", "Mirro"], ["USB", "SD", "Mirro"],
     "Get All Storage pluged:2 free:24000000 total:26700000",
     [frame(15, 1, 0, 2, 2, 9, 1), frame(15, 2, 0, 2, 5, 5, 1)]),
    (["storage", "now"], ["SD"], ["SD"], [], "Get All Storage pluged:1 free:0 total:0",
     [frame(15, 0)]),
])
def test_storage_frames(router, words, inserted, mounts, dfs, line, frames):
    set_up(router, inserted, mounts, dfs)
    r = router.run("kiv-i2c", "wifi", *words)
    assert (r.rc, r.out, r.err) == (0, line + "\n", "")
    assert router.frames(10) == frames


def test_only_inserted_devices_are_probed(router):
    set_up(router, ["SD"], ["SD"], ["SD"])
    assert router.run("kiv-i2c", "wifi", "storage").rc == 0
    assert probes(router) == ["mount", "df"]
    router.write("probes", "")
    assert router.run("kiv-i2c", "wifi", "usb_1").rc == 0
    assert probes(router) == []


@pytest.mark.parametrize("word", ["usb_1", "sd", "storage"])
def test_two_extra_words_are_refused(router, word):
    set_up(router, ["USB", "SD"], ["USB", "SD"], ["USB", "SD"])
    r = router.run("kiv-i2c", "wifi", word, "now", "please")
    assert r.rc == 1
    assert r.out.splitlines()[0] == USAGE_FIRST and "Get " not in r.out
    assert router.attempts(10) == [] and probes(router) == []


@pytest.mark.parametrize("scenario, attempts, runs, rc", [
    # Each run starts over: the free space is pushed again before the total.
    ("fail write 1\n", [USB_FRAMES[0]] * 2 + [USB_FRAMES[1]], 2, 0),
    # Four failed runs, no total ever; the front end then shows its usage.
    ("fail write *\n", [USB_FRAMES[0]] * 4, 4, 1),
])
def test_no_total_after_failed_free_space(router, scenario, attempts, runs, rc):
    router.scenario(scenario)
    set_up(router, ["USB"], ["USB"], ["USB"])
    r = router.run("kiv-i2c", "wifi", "usb_1")
    assert r.rc == rc
    assert router.attempts(10) == attempts
    assert r.out.count("Get USB pluged:2 free:14000000 total:15000000\n") == runs
    failed = runs if rc else runs - 1
    assert r.err == "write request failed, write len:7 first byte:0x0c i2cres:-1\n" * failed


def test_display_shows_sizes_per_kind(router):
    set_up(router, ["USB", "SD", "Mirro"], ["USB", "SD", "Mirro"], ["USB", "SD", "Mirro"])
    for word in ("usb_1", "sd", "mirro", "storage"):
        assert router.run("kiv-i2c", "wifi", word).rc == 0
    set_up(router, ["USB"], [], [])
    assert router.run("kiv-i2c", "wifi", "sd").rc == 0
    show = router.run("mcusim", "show").out
    for line in ["USB          free 13.4 GiB of 14.3 GiB", "SD           no storage",
                 "Mirro        free 2.9 GiB of 3.7 GiB",
                 "All storage  free 22.9 GiB of 25.5 GiB"]:
        assert line in show
