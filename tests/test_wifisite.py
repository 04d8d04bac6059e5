"""wifisite-encode: the site-survey list rewritten with each record's second field in base64."""
import base64
import random
import subprocess

import pytest

from conftest import BUILD, PRELOAD_FIRST, PROGRAMS, RUN_PREFIX

IN = "wifi_site_not_encode"
OUT = "wifi_site"
PROG = "wifisite-encode"
INPUT_FAIL = "open wifi_site_not_encode fail\n"


def b64(data: bytes) -> bytes:
    return base64.b64encode(data)


def encode(router, data: bytes):
    router.write(IN, data)
    r = router.run(PROG)
    return r, router.read(OUT)


@pytest.mark.parametrize("record, expected", [
    (b"1$abc$x\n", b"1$YWJj$$x\n"),
    # The newline is encoded with a second and last field, and none is written.
    (b"1$abc\n", b"1$YWJjCg==$"),
    # A run of separators is one; a leading or trailing one delimits nothing.
    (b"$$1$$abc$$x\n", b"1$YWJj$$x\n"),
    (b"a$b$c$d$\n", b"a$Yg==$$c$d$\n"),
    (b"abc\n", b"abc\n"),
    (b"1$a$x\n", b"1$YQ==$$x\n"),
    (b"1$ab$x\n", b"1$YWI=$$x\n"),
    # Only separators: no field at all; before a newline, the newline is the one field.
    (b"$$$", b""),
    (b"$$$\n", b"\n"),
    # After a two-field record the next record's output follows on the same line.
    (b"1$abc\n2$de$f\n", b"1$YWJjCg==$2$ZGU=$$f\n"),
])
def test_record_rules(router, record, expected):
    r, out = encode(router, record)
    assert (r.rc, r.outb, out) == (0, b"", expected)


def test_long_line_is_cut_into_records_of_1023_bytes(router):
    first = b"net$" + b"p" * 1017 + b"$q"
    rest = b"r$st$u\n"
    line = first + rest
    assert (len(first), len(line)) == (1023, 1030)
    r, out = encode(router, line + b"5$ok\n")
    assert r.rc == 0
    assert out == b"net$" + b64(b"p" * 1017) + b"$$q" + b"r$c3Q=$$u\n" + b"5$b2sK$"


def test_last_line_without_newline(router):
    r, out = encode(router, b"a$b$c\nx$yz")
    assert (r.rc, out) == (0, b"a$Yg==$$c\nx$eXo=$")


def test_bytes_above_127_and_zero_bytes_are_kept(router):
    first, second, third = b"caf\xc3\xa9\x00", b"\x00\xff\xfe\x80\x7f", b"\xa0\x00\xff\n"
    r, out = encode(router, first + b"$" + second + b"$" + third)
    assert (r.rc, out) == (0, first + b"$" + b64(second) + b"$$" + third)


def test_second_fields_of_many_lengths_match_pythons_base64(router):
    rng = random.Random(7)
    # Every byte value but the separator and the newline, which end a field.
    alphabet = bytes(b for b in range(256) if b not in b"$\n")
    lengths = list(range(1, 300)) + [rng.randrange(300, 1018) for _ in range(200)] + [1017]
    fields = [bytes(rng.choice(alphabet) for _ in range(n)) for n in lengths]
    r, out = encode(router, b"".join(b"%d$%s$\n" % (i, f) for i, f in enumerate(fields)))
    assert r.rc == 0
    assert out.split(b"\n")[:-1] == [b"%d$%s$$" % (i, b64(f)) for i, f in enumerate(fields)]


@pytest.mark.parametrize("make_input", ["missing", "directory"])
def test_unreadable_input_leaves_an_empty_list(router, make_input):
    router.write(OUT, b"stale$list\n")
    if make_input == "directory":
        (router.tmp / IN).mkdir()
    r = router.run(PROG)
    assert (r.rc, r.out, router.read(OUT)) == (0, INPUT_FAIL, b"")


def test_empty_input_gives_an_empty_list(router):
    router.write(OUT, b"stale$list\n")
    r, out = encode(router, b"")
    assert (r.rc, r.outb, out) == (0, b"", b"")


@pytest.mark.parametrize("make_output, message", [
    ("directory", "open wifi_site fail\n"),
    ("full", "write wifi_site fail\n"),
])
def test_output_that_cannot_be_written(router, make_output, message):
    router.write(IN, b"1$abc$x\n")
    if make_output == "directory":
        (router.tmp / OUT).mkdir()
    else:
        (router.tmp / OUT).symlink_to("/dev/full")
    r = router.run(PROG)
    assert (r.rc, r.out) == (1, message)


def test_output_that_cannot_be_opened_without_input(router):
    (router.tmp / OUT).mkdir()
    r = router.run(PROG)
    assert (r.rc, r.out) == (1, INPUT_FAIL + "open wifi_site fail\n")


@pytest.mark.skipif(bool(PRELOAD_FIRST or RUN_PREFIX),
                    reason="the allocation-failure preload runs only in the plain host build")
def test_allocation_failure_stops_before_the_record(router):
    # A 999-byte second field takes the one allocation of 999/3*4+5 bytes.
    router.write(IN, b"1$abc$x\n2$" + b"d" * 999 + b"$y\n3$ef$z\n")
    r = router.run(PROG, sim=False, env={
        "LD_PRELOAD": str(BUILD / "wifisite-encode" / "libfailalloc.so"),
        "FAILALLOC_SIZE": "1337"})
    assert (r.rc, r.out, router.read(OUT)) == (1, "encode wifi_site fail: out of memory\n",
                                                b"1$YWJj$$x\n")


@pytest.mark.skipif(bool(PRELOAD_FIRST), reason="the sanitizer build links its runtime")
def test_needs_only_the_c_library():
    dyn = subprocess.run(["readelf", "-d", str(PROGRAMS[PROG])], capture_output=True, text=True,
                         check=True).stdout
    needed = [l.split("[")[1].rstrip("]") for l in dyn.splitlines() if "(NEEDED)" in l]
    assert needed == ["libc.so.6"]
