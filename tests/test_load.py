"""Load: 32 kiv-i2c runs started at once against one simulated MCU.

All complete; the process lock keeps whole commands apart on the bus (each
run's bus events form one block of the log); and every cache file holds the
value of one complete reading: that of the last run of its word. The MCU's
readings change from run to run ("shared" reply lists), so a file mixed
from two runs, or written by a run that read nothing, would show.
"""
import struct

RUNS = 32


def f32(x):
    """x rounded to single precision, as the tool computes temperatures."""
    return struct.unpack("f", struct.pack("f", x))[0]


def celsius(lo, hi):
    return f32(f32(f32(f32(hi) * 256.0 + lo) - 2731.5) / 10.0)


# word, cache file, MCU code, reply bytes of the n-th reading, cache text
READINGS = [
    (["gauge", "voltage"], "gauge_voltage", 1, lambda n: [n, 0x0F], lambda b: str(b[0] | b[1] << 8)),
    (["gauge", "percentage"], "gauge_percentage", 6, lambda n: [50 + n], lambda b: str(b[0])),
    (["gauge", "current"], "gauge_current", 10, lambda n: [0x100 - n, 0xFF],
     lambda b: str((b[0] | b[1] << 8) - 0x10000)),
    (["gauge", "temp"], "gauge_temp", 20, lambda n: [0xA0 + n, 0x0B],
     lambda b: f"{celsius(b[0], b[1]):.2f}"),
    (["gauge", "state"], "gauge_state", 4, lambda n: [n, n + 1, n + 2, n + 3, 0],
     lambda b: " ".join(f"0x{x:02X}" for x in b[:4])),
    (["gauge", "fw"], "gauge_fw", 17, lambda n: [n], lambda b: str(b[0])),
    (["fw"], "mcu_fw", 5, lambda n: [1, n, 0], lambda b: f"A{b[1]:02d}"),
]


def test_runs_at_once_never_interleave_and_caches_stay_whole(router):
    per_word = -(-RUNS // len(READINGS))
    router.scenario("shared\n" + "".join(
        f"reply {code} " + " | ".join(" ".join(f"{x:02x}" for x in reply(n))
                                       for n in range(1, per_word + 1)) + "\n"
        for _, _, code, reply, _ in READINGS))
    words = [READINGS[i % len(READINGS)][0] for i in range(RUNS)]
    runs = [router.start("kiv-i2c", *w) for w in words]
    results = [p.communicate(timeout=300) + (p.returncode,) for p in runs]
    assert [rc for _, _, rc in results] == [0] * RUNS, [err for _, err, _ in results]

    # Each run's events are one block of the log, and each run left the line free.
    events = router.log()
    pids = [e.pid for e in events]
    blocks = [pid for i, pid in enumerate(pids) if i == 0 or pid != pids[i - 1]]
    assert len(blocks) == len(set(blocks)) == RUNS
    assert router.line_held_at_exit() == [False] * RUNS

    # The last reading of each word is what its cache file holds, whole.
    code_of = {}
    last_reply = {}
    for e in events:
        if e.kind == "i2c" and e.req == 10 and e.result >= 0:
            code_of[e.pid] = e.frame[1]
        elif e.kind == "i2c" and e.req == 11 and e.result >= 0:
            last_reply[code_of[e.pid]] = e.frame[1:]
    for _, cache, code, _, text in READINGS:
        assert router.read(cache) == text(last_reply[code]).encode(), cache
