#!/usr/bin/python3
"""Decryption speed and memory of fwupgrade, on this machine.

    /usr/bin/python3 fwupgrade/bench/bench.py [BUILD_DIR]      (default: build; as root)

Prints, for a 32 MiB image: the throughput of fwupgrade's decode, and of its
counter mode alone; that of LibTomCrypt's three-key triple DES in ECB mode,
the limit (counter mode costs one block encipherment per 8 bytes); that of
pycryptodome's DES3 counter mode decrypting the same image, a peer. Then the
peak resident memory of fwupgrade upgrading a 1 MiB and a 64 MiB image, which
must be the same: the image is streamed, never held whole.

MB are 10^6 bytes; each speed is the best of five runs, in CPU time, since the
machine may be busy with other work. Work files go to BUILD_DIR/bench;
fwupgrade runs with a private /tmp (sim/privtmp) and a fake flash tool that
only reads its input.
"""
import hashlib
import os
import re
import subprocess
import sys
import time
from pathlib import Path

from Cryptodome.Cipher import DES3
from Cryptodome.Util import Counter

MIB = 1024 * 1024
RUNS = 5

# The fake flash tool: verify reads everything and accepts; write reads
# everything, then notes fwupgrade's peak resident memory (VmHWM), both
# passes being done by then.
FAKE_MTD = """#!/bin/sh
cat > /dev/null
case "$1" in
verify) printf verify:ok ;;
write)  p=$PPID
        while [ "$p" -gt 1 ] && [ "$(cat /proc/$p/comm)" != fwupgrade ]; do
            p=$(sed -n 's/^PPid:[[:space:]]*//p' /proc/$p/status)
        done
        sed -n 's/^VmHWM:[[:space:]]*//p' /proc/$p/status > /tmp/hwm ;;
esac
"""


def build_phrase(build):
    header = (build / "generated" / "image_key_phrase.h").read_text()
    values = re.search(r"\{([^}]*)\}", header).group(1).replace(" ", "").split(",")
    return bytes(int(v, 16) for v in values if v)[:-1]


def ctr_cipher(phrase, counter):
    key = hashlib.sha256(phrase).digest()[:24]
    ctr = Counter.new(64, initial_value=int.from_bytes(counter, "little"), little_endian=True)
    return DES3.new(key, DES3.MODE_CTR, counter=ctr)


def make_image(path, size, phrase):
    counter = os.urandom(8)
    plain = os.urandom(size)
    path.write_bytes(counter + ctr_cipher(phrase, counter).encrypt(plain))
    return plain


def fwbench(build, *args):
    """Best of RUNS: (bytes, seconds) as fwbench prints them."""
    best = None
    for _ in range(RUNS):
        out = subprocess.run([build / "fwupgrade" / "fwbench", *map(str, args)], check=True,
                             capture_output=True, text=True).stdout.split()
        n, secs = int(out[0]), float(out[1])
        best = (n, secs) if best is None or secs < best[1] else best
    return best


def peer(image, phrase, plain):
    data = image.read_bytes()
    best = None
    for _ in range(RUNS):
        start = time.process_time()
        out = ctr_cipher(phrase, data[:8]).decrypt(data[8:])
        secs = time.process_time() - start
        best = secs if best is None else min(best, secs)
    assert out == plain
    return len(out), best


def peak_memory(build, work, size, phrase):
    make_image(work / "image", size, phrase)
    (work / "hwm").unlink(missing_ok=True)
    subprocess.run([build / "sim" / "privtmp", "--bind", work, "--env", "PATH=/tmp/bin:/usr/bin:/bin",
                    "--", build / "fwupgrade" / "fwupgrade", "/tmp/image"], check=True)
    (work / "image").unlink()
    return (work / "hwm").read_text().strip()


def mbps(n, secs):
    return n / secs / 1e6


def main():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else "build").resolve()
    work = build / "bench"
    (work / "bin").mkdir(parents=True, exist_ok=True)
    fake = work / "bin" / "mtd"
    fake.write_text(FAKE_MTD)
    fake.chmod(0o755)
    phrase = build_phrase(build)

    image = work / "image32.bin"
    plain = make_image(image, 32 * MIB, phrase)
    decode = mbps(*fwbench(build, "decode", image))
    ecb = mbps(*fwbench(build, "ecb", 32 * MIB))
    ctr = mbps(*fwbench(build, "ctr", 32 * MIB))
    pycryptodome = mbps(*peer(image, phrase, plain))
    image.unlink()
    small = peak_memory(build, work, 1 * MIB, phrase)
    large = peak_memory(build, work, 64 * MIB, phrase)

    print(f"32 MiB image, best of {RUNS} runs, CPU time, MB = 10^6 bytes")
    print(f"decode (file to /dev/null, 2048-byte chunks)  {decode:6.1f} MB/s")
    print(f"  its counter mode alone, no file I/O         {ctr:6.1f} MB/s")
    print(f"LibTomCrypt 3DES ECB (the limit)              {ecb:6.1f} MB/s"
          f"   decode/ECB  = {decode / ecb:.2f}")
    print(f"pycryptodome DES3 CTR decrypt (peer)          {pycryptodome:6.1f} MB/s"
          f"   decode/peer = {decode / pycryptodome:.2f}")
    print(f"fwupgrade peak resident memory: 1 MiB image {small}, 64 MiB image {large}")


if __name__ == "__main__":
    main()
