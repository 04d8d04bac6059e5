"""fwupgrade: encrypted images, the verify-then-flash sequence, and fwpack.

Images are made here by an implementation that is not ours (pycryptodome:
DES3 in counter mode with a little-endian counter), and the flash tool is a
fake `mtd` that keeps what each pass sent it, or the stand-in mtd of sim/.
"""
import hashlib
import random
import re
import shlex

import pytest
from Cryptodome.Cipher import DES3
from Cryptodome.Util import Counter

from conftest import BUILD, PROGRAMS, RUN_PREFIX

FLOOR = 4200  # smallest plain image that is flashed


def build_phrase():
    """The image key phrase the build under test was given."""
    header = (BUILD / "generated" / "image_key_phrase.h").read_text()
    values = re.search(r"\{([^}]*)\}", header).group(1).replace(" ", "").split(",")
    return bytes(int(v, 16) for v in values if v)[:-1]


PHRASE = build_phrase()


def key_of(phrase):
    # K1, K2, K3 = the first 24 bytes of SHA-256 of the phrase.
    return hashlib.sha256(phrase).digest()[:24]


def encrypt(plain, counter=None, phrase=PHRASE):
    if counter is None:
        counter = random.Random(len(plain)).randbytes(8)
    ctr = Counter.new(64, initial_value=int.from_bytes(counter, "little"), little_endian=True)
    return counter + DES3.new(key_of(phrase), DES3.MODE_CTR, counter=ctr).encrypt(plain)


def plain_of(size, seed=1):
    return random.Random(seed * 1000003 + size).randbytes(size)


# A flash tool that logs its command line, keeps what it is sent, and gives
# the verdict in /tmp/verdict.
FAKE_MTD = """echo "$*" >> /tmp/mtd.calls
case "$1" in
verify) cat > {keep}; {on_verify}
        cat /tmp/verdict ;;
write)  cat > /tmp/written; exit {write_rc} ;;
esac
"""


def fake_mtd(router, verdict=b"verify:ok", write_rc=0, on_verify=":", keep="/tmp/verified"):
    router.write("verdict", verdict)
    router.fake("mtd", FAKE_MTD.format(keep=keep, on_verify=on_verify, write_rc=write_rc))


def calls(router):
    return (router.read("mtd.calls") or b"").decode().splitlines()


def upgrade(router, image, *args):
    router.write("image", image)
    return router.run("fwupgrade", "/tmp/image", *args, sim=False)


# --- decryption -----------------------------------------------------------

@pytest.mark.parametrize("size", [0, 1, 7, 8, 2047, 2048, 2049, FLOOR - 1, FLOOR,
                                  3 * 1024 * 1024 + 5])
def test_decrypts_images_of_an_independent_implementation(router, size):
    plain = plain_of(size)
    fake_mtd(router)
    r = upgrade(router, encrypt(plain))
    assert router.read("verified") == plain
    if size < FLOOR:
        # Rejected after the verify pass; the write tool is never started.
        assert (r.rc, r.out, r.err) == (255, "", "Firmware too small.\n")
        assert calls(router) == ["verify -"]
    else:
        assert (r.rc, r.out, r.err) == (0, "", "")
        assert router.read("written") == plain
        assert calls(router) == ["verify -", "write - linux"]


@pytest.mark.parametrize("counter, blocks", [
    ("feffff0000000000", ["feffff0000000000", "ffffff0000000000",
                          "0000000100000000", "0100000100000000"]),
    ("ffffffffffffffff", ["ffffffffffffffff", "0000000000000000"]),
])
def test_keystream_is_ecb_of_the_little_endian_counters(router, counter, blocks):
    # A ciphertext of zeros decrypts to the keystream itself: the stored
    # counter block first, byte 0 stepped first, the carry out of byte 7 lost.
    fake_mtd(router)
    upgrade(router, bytes.fromhex(counter) + bytes(8 * len(blocks)))
    ecb = DES3.new(key_of(PHRASE), DES3.MODE_ECB)
    assert router.read("verified") == ecb.encrypt(bytes.fromhex("".join(blocks)))


# --- the verify-then-flash sequence -----------------------------------------

@pytest.mark.parametrize("verdict", [b"verify:ok\n", b"", b"verify:fail (bad data CRC)",
                                     b"verify:okay", b"Verify:ok"])
def test_only_the_exact_verdict_lets_the_image_through(router, verdict):
    router.write("mtd.verify", "verify:ok")  # a stale verdict is replaced
    fake_mtd(router, verdict)
    r = upgrade(router, encrypt(plain_of(FLOOR)))
    assert (r.rc, r.out, r.err) == (255, "Image file verify fail\n", "")
    assert calls(router) == ["verify -"]
    assert router.read("written") is None


def test_output_file_instead_of_the_flash(router):
    plain = plain_of(FLOOR + 1)
    router.write("out.bin", bytes(3 * FLOOR))  # truncated, not overwritten in place
    fake_mtd(router)
    r = upgrade(router, encrypt(plain), "/tmp/out.bin", "ignored")
    assert (r.rc, r.out, r.err) == (0, "", "")
    assert router.read("verified") == plain and router.read("out.bin") == plain
    assert calls(router) == ["verify -"]


def test_image_swapped_during_verify_is_not_written(router):
    # The second pass reads the file that was verified, not whatever bears
    # its name afterwards.
    good, evil = plain_of(FLOOR, seed=1), plain_of(FLOOR, seed=2)
    router.write("evil", encrypt(evil))
    fake_mtd(router, on_verify="mv /tmp/evil /tmp/image")
    r = upgrade(router, encrypt(good))
    assert r.rc == 0
    assert router.read("written") == good


PROG = str(PROGRAMS["fwupgrade"])
NO_FILE = "No such file or directory"


@pytest.mark.parametrize("args, image, rc, err, tools", [
    ([], None, 1, f"usage: {PROG} infile ", []),
    (["/tmp/missing"], None, 255, f"Can't open input for reading: {NO_FILE}\n", []),
    (["/tmp/image"], b"\x01\x02\x03\x04\x05", 255, "Error reading IV from input.\n", ["verify -"]),
    (["/tmp/image", "/tmp/no/dir/out"], FLOOR, 255,
     f"Cannot open pipe to upgrade firmware\npopen: {NO_FILE}\n", ["verify -"]),
    (["/tmp/image", "/dev/full"], FLOOR, 255, "Error writing to file.\n", ["verify -"]),
], ids=["no argument", "missing input", "short counter block", "output cannot be opened",
        "output on a full disk"])
def test_failures(router, args, image, rc, err, tools):
    fake_mtd(router)
    if image is not None:
        router.write("image", image if isinstance(image, bytes) else encrypt(plain_of(image)))
    r = router.run("fwupgrade", *args, sim=False)
    assert (r.rc, r.out, r.err) == (rc, "", err)
    assert calls(router) == tools


def test_verdict_file_gone(router):
    fake_mtd(router, on_verify="rm /tmp/mtd.verify")
    r = upgrade(router, encrypt(plain_of(FLOOR)))
    assert (r.rc, r.err) == (255, f"Can't open the result file for reading: {NO_FILE}\n")
    assert calls(router) == ["verify -"]


def test_input_that_cannot_be_read_again(router):
    # A pipe cannot be rewound for the write pass: nothing is written.
    fake_mtd(router)
    r = router.run("fwupgrade", "/dev/stdin", stdin=encrypt(plain_of(FLOOR)), sim=False)
    assert (r.rc, r.err) == (255, "Can't open input for reading: Illegal seek\n")
    assert calls(router) == ["verify -"]


def test_failed_flash_write_is_a_failure(router):
    plain = plain_of(FLOOR)
    fake_mtd(router, write_rc=3)
    r = upgrade(router, encrypt(plain))
    assert (r.rc, r.err) == (255, "Flash write failed: the flash tool exited with status 3\n")
    assert router.read("written") == plain


def test_output_file_that_cannot_be_completed(router):
    # The last bytes reach the file when it is closed; a file size limit of
    # 8 KiB stands for a disk that fills up then.
    fake_mtd(router, keep="/dev/null")
    router.write("image", encrypt(bytes(8192 + 100)))
    prog = shlex.join(RUN_PREFIX + [PROG])
    r = router.run("/bin/sh", "-c", f"ulimit -f 16; trap '' XFSZ; exec {prog} /tmp/image /tmp/out")
    assert (r.rc, r.err) == (255, "Error writing output file: File too large\n")


# --- fwpack and the stand-in flash tool ---------------------------------------

def pack(router, plain, *opts):
    router.write("plain", plain)
    return router.run("fwpack", *opts, "/tmp/plain", "/tmp/packed")


def test_fwpack_encrypts_like_an_independent_implementation(router):
    plain = plain_of(70000)
    counter = bytes.fromhex("0123456789abcdef")
    assert pack(router, plain, "-p", "sixteen-bytes!!!", "-c", counter.hex()).rc == 0
    assert router.read("packed") == encrypt(plain, counter, b"sixteen-bytes!!!")
    phrase = bytes(range(0xf0, 0x100))
    assert pack(router, plain, "-x", phrase.hex(), "-c", counter.hex()).rc == 0
    assert router.read("packed") == encrypt(plain, counter, phrase)
    # From a file, off the command line: text, or hex digits.
    for text, key in [("sixteen-bytes!!!\n", b"sixteen-bytes!!!"), (phrase.hex(), phrase)]:
        router.write("phrase", text)
        assert pack(router, plain, "-f", "/tmp/phrase", "-c", counter.hex()).rc == 0
        assert router.read("packed") == encrypt(plain, counter, key)


def test_fwpack_draws_a_fresh_counter_block(router):
    plain = plain_of(100)
    heads = set()
    for _ in range(3):
        assert pack(router, plain, "-x", PHRASE.hex()).rc == 0
        image = router.read("packed")
        assert image == encrypt(plain, image[:8])
        heads.add(image[:8])
    assert len(heads) == 3


@pytest.mark.parametrize("opts", [
    [], ["-p", "fifteen-bytes!!"], ["-x", "00" + "11" * 15], ["-x", "zz" * 16],
    ["-p", "sixteen-bytes!!!", "-c", "0011"], ["-p", "sixteen-bytes!!!", "-x", "11" * 16],
    ["-f", "/tmp/no-such-file"],
])
def test_fwpack_refuses_bad_options(router, opts):
    r = pack(router, b"x", *opts)
    assert r.rc == 2 and "usage: fwpack" in r.err
    assert router.read("packed") is None


@pytest.mark.parametrize("case", ["as packed", "a ciphertext byte flipped", "another phrase"])
def test_round_trip_through_the_flash_tool(router, case):
    router.write("kernel", plain_of(300000))
    assert router.run("mkuimage", "/tmp/kernel", "/tmp/fw.uimage").rc == 0
    phrase = b"another-phrase!!" if case == "another phrase" else PHRASE
    assert router.run("fwpack", "-x", phrase.hex(), "/tmp/fw.uimage", "/tmp/fw.img").rc == 0
    image = bytearray(router.read("fw.img"))
    if case == "a ciphertext byte flipped":
        image[5000] ^= 0x20
    r = upgrade(router, bytes(image))
    if case == "as packed":
        assert r.rc == 0
        assert router.read("mtd/linux") == router.read("fw.uimage")
        assert router.read("mtd.verify") == b"verify:ok"
    else:
        assert (r.rc, r.out) == (255, "Image file verify fail\n")
        assert router.read("mtd/linux") is None
