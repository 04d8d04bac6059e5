"""The fault matrix: every documented failure of the three programs, one row
each, with what is printed, the exit status and every file under /tmp
afterwards. After each kiv-i2c row the arbitration line has been released.

A row sets up the simulated router (MCU scenario, files, attribute store,
fake commands), runs one program, and compares. `full` rows run on a /tmp
that is full (a small tmpfs filled up after the set-up); `fds` rows run with
so few descriptors that no pipe can be made, so no pipeline starts.
"""
import errno
import os
import resource
import subprocess
from dataclasses import dataclass, field
from typing import Callable, Optional

import pytest

from conftest import PROGRAMS, RUN_PREFIX, Result, Router
from kiv import USAGE
from test_fwupgrade import FLOOR, encrypt, plain_of

DIR = "<dir>"
# The simulated router's own set-up, not files of the programs.
INFRA = {"mcusim", "platform", "bin", "filler"}
LOCK = {"kiv-i2c.lock": b""}


@dataclass
class Row:
    prog: str
    args: list
    rc: int
    out: str
    err: Optional[str] = ""  # None: not compared
    scenario: str = ""
    files: dict = field(default_factory=dict)  # name -> bytes, or DIR
    after: dict = field(default_factory=dict)  # every file afterwards, as in `files`
    setup: Optional[Callable] = None
    full: bool = False  # /tmp is full when the program starts
    fds: int = 0  # descriptor limit, 0: none
    full_out: bool = False  # {full} in args: a directory on a full file system


def link_failure(code, write=True, count=1, first=None):
    """The exchange's own report on standard error."""
    if write:
        return f"write request failed, write len:{count} first byte:0x{code:02x} i2cres:-1\n"
    return f"read request failed, read len:{count} first byte:0x{first:02x} i2cres:-1\n"


COLLISIONS = "".join(f"Collision detected, retreve, failtimes:{n}\n" for n in range(10))
NO_GPIO = "Error whilst opening /dev/gpio, wait a while and do again\n" * 10
NOT_WRITTEN = "Could not write to I2C\n"


def usb_inserted(router):
    router.attrs({("storage_state_rule", 0, "insert_state"): "1"})
    # Each start of mount or df is noted, so a row shows whether any ran.
    for cmd in ("mount", "df"):
        router.fake(cmd, f"echo {cmd} >> /tmp/probes\necho '/dev/sda1 on /media/USB (rw)'\n")


KIV_ROWS = {
    # --- the I2C device, the line, the driver requests ---------------------
    "i2c device cannot be opened": Row(
        "kiv-i2c", ["gauge", "voltage"], 255, scenario="missing i2c",
        files={"gauge_voltage": b"3700"},
        out="Couldread not open i2c device file\nCould not set slave address\n" + NOT_WRITTEN
            + "Voltage: 3700 mV\n",
        err=link_failure(0x01), after={**LOCK, "gauge_voltage": b"3700"}),
    "line busy for ten attempts": Row(
        "kiv-i2c", ["gauge", "percentage"], 255, scenario="line 0",
        out=COLLISIONS + "Can not acquire mcu gpio\nBattery: 0 %\n",
        err=link_failure(0x06), after=LOCK),
    "gpio device cannot be opened": Row(
        "kiv-i2c", ["gauge", "fw"], 255, scenario="missing gpio",
        files={"gauge_fw": b"18"},
        out=NO_GPIO + "Can not acquire mcu gpio\nData Read: 0xFF\n",
        err=link_failure(0x11), after={**LOCK, "gauge_fw": b"18"}),
    "slave address request fails": Row(
        "kiv-i2c", ["gauge", "voltage"], 0, scenario="fail addr *",
        out="Could not set slave address\n" * 2 + "Voltage: 3900 mV\n",
        after={**LOCK, "gauge_voltage": b"3900"}),
    "write fails": Row(
        "kiv-i2c", ["gauge", "current"], 255, scenario="fail write *",
        files={"gauge_current": b"-120"},
        out=NOT_WRITTEN + "Current: -120 mA\n", err=link_failure(0x0A),
        after={**LOCK, "gauge_current": b"-120"}),
    "read fails": Row(
        "kiv-i2c", ["gauge", "state"], 254, scenario="fail read *",
        files={"gauge_state": b"earlier"},
        out="Could not read from I2C\nData Read: 0xFF 0xFF 0xFF 0xFF\n",
        err=link_failure(0x04, write=False, count=5, first=0xFF),
        after={**LOCK, "gauge_state": b"earlier"}),
    "read fails once, the retry succeeds": Row(
        "kiv-i2c", ["gauge", "temp"], 0, scenario="fail read 1",
        out="Could not read from I2C\nTemperature: Not Ready\nTemperature: 24.95 'C\n",
        err=link_failure(0x14, write=False, count=2, first=0x00),
        after={**LOCK, "gauge_temp": b"24.95"}),
    # --- a silent MCU, word by word ----------------------------------------
    "silent: voltage without a cache": Row(
        "kiv-i2c", ["gauge", "voltage"], 255, scenario="silent",
        out=NOT_WRITTEN + "Voltage: 0 mV\n", err=link_failure(0x01), after=LOCK),
    "silent: temperature, four runs then usage": Row(
        "kiv-i2c", ["gauge", "temp"], 1, scenario="silent", files={"gauge_temp": b"21.00"},
        out=(NOT_WRITTEN + "Temperature: Not Ready\n") * 4 + USAGE,
        err=link_failure(0x14) * 4, after={**LOCK, "gauge_temp": b"21.00"}),
    "silent: mcu firmware keeps its file": Row(
        "kiv-i2c", ["fw"], 255, scenario="silent", files={"mcu_fw": b"A05"},
        out=NOT_WRITTEN + "Data Read: 0xFF 0xFF 0x00\n", err=link_failure(0x05),
        after={**LOCK, "mcu_fw": b"A05"}),
    "silent: host state ends with 0": Row(
        "kiv-i2c", ["gauge", "host", "ready"], 0, scenario="silent",
        out="".join(f"{NOT_WRITTEN}issue host command ready failed, retry {n}\n"
                    for n in (3, 2, 1)),
        err=link_failure(0x02, count=2) * 3, after=LOCK),
    "silent: client ends with 0": Row(
        "kiv-i2c", ["gauge", "client"], 0, scenario="silent",
        out="".join(f"{NOT_WRITTEN}issue client command failed, retry {n}\n" for n in (3, 2, 1)),
        err=link_failure(0x03) * 3, after=LOCK),
    "silent: charger says no charger, status 255": Row(
        "kiv-i2c", ["charger"], 255, scenario="silent",
        out="".join(f"{NOT_WRITTEN}issue charger command failed, retry {n}\n"
                    for n in (3, 2, 1)) + "No charger\n",
        err=link_failure(0x07) * 3, after=LOCK),
    "silent: raw gauge read": Row(
        "kiv-i2c", ["gauge", "read", "0x04", "4"], 255, scenario="silent",
        out=NOT_WRITTEN + "Data read failed, result:-1\n", err=link_failure(0x04),
        after=LOCK),
    "silent: raw normal write": Row(
        "kiv-i2c", ["normal", "write", "0x58", "2", "0x0102"], 255, scenario="silent",
        out="write addr:0x58 length 2 sendcode:0x0102\n" + NOT_WRITTEN
            + "write addr:0x58 length 2 result:-1\nwrite data [1]:0x02\nwrite data [2]:0x01\n",
        after=LOCK),
    "silent: internet off is not run again": Row(
        "kiv-i2c", ["internet", "off"], 255, scenario="silent",
        out=NOT_WRITTEN, err=link_failure(0x17, count=2), after=LOCK),
    "silent: user count, four runs then usage": Row(
        "kiv-i2c", ["wifi", "user"], 1, scenario="silent", files={"dhcp.leases": b"a\nb\n"},
        out=("Users 2\n" + NOT_WRITTEN) * 4 + USAGE, err=link_failure(0x0B, count=2) * 4,
        after={**LOCK, "dhcp.leases": b"a\nb\n"}),
    # --- cache and lease files ---------------------------------------------
    "cache unreadable (a directory), silent MCU": Row(
        "kiv-i2c", ["gauge", "percentage"], 255, scenario="silent",
        files={"gauge_percentage": DIR},
        out=NOT_WRITTEN + "Battery: 70 %\n", err=link_failure(0x06),
        after={**LOCK, "gauge_percentage": DIR}),
    "cache cannot be written (a directory)": Row(
        "kiv-i2c", ["gauge", "voltage"], 0, files={"gauge_voltage": DIR},
        out="Voltage: 3900 mV\n", after={**LOCK, "gauge_voltage": DIR}),
    "lease file missing": Row(
        "kiv-i2c", ["wifi", "user"], 0, out="Users 0\n", after=LOCK),
    "lease file unreadable (a directory)": Row(
        "kiv-i2c", ["wifi", "user"], 0, files={"dhcp.leases": DIR},
        out="Users 0\n", after={**LOCK, "dhcp.leases": DIR}),
    # --- pipelines ----------------------------------------------------------
    # The bus log, the lock and the I2C device take descriptors 3 to 5: of
    # seven, one is left, and a pipe needs two.
    "mount pipeline cannot be started": Row(
        "kiv-i2c", ["wifi", "usb_1"], 0, setup=usb_inserted, fds=7,
        out="Get USB pluged:0 free:0 total:0\n", after=LOCK),
    # --- a full /tmp --------------------------------------------------------
    # The lock file is made before /tmp fills up; a new cache file is
    # created but stays empty, which readers take as no value.
    "full /tmp: new cache file": Row(
        "kiv-i2c", ["gauge", "voltage"], 0, files={"kiv-i2c.lock": b""}, full=True,
        out="Voltage: 3900 mV\n", after={**LOCK, "gauge_voltage": b""}),
    "full /tmp: mcu firmware file": Row(
        "kiv-i2c", ["fw"], 0, files={"kiv-i2c.lock": b""}, full=True,
        out="Data Read: 0x01 0x05 0x00\n", after={**LOCK, "mcu_fw": b""}),
}

WIFISITE_FAIL = "open wifi_site_not_encode fail\n"
WIFISITE_ROWS = {
    "site list missing": Row(
        "wifisite-encode", [], 0, files={"wifi_site": b"stale\n"}, out=WIFISITE_FAIL,
        after={"wifi_site": b""}),
    "site list unreadable (a directory)": Row(
        "wifisite-encode", [], 0, files={"wifi_site_not_encode": DIR}, out=WIFISITE_FAIL,
        after={"wifi_site_not_encode": DIR, "wifi_site": b""}),
    "output cannot be opened (a directory)": Row(
        "wifisite-encode", [], 1, files={"wifi_site_not_encode": b"1$abc$x\n", "wifi_site": DIR},
        out="open wifi_site fail\n",
        after={"wifi_site_not_encode": b"1$abc$x\n", "wifi_site": DIR}),
    "full /tmp for the output": Row(
        "wifisite-encode", [], 1, files={"wifi_site_not_encode": b"1$abc$x\n"}, full=True,
        out="write wifi_site fail\n",
        after={"wifi_site_not_encode": b"1$abc$x\n", "wifi_site": b""}),
}

# The flash tool: notes each start, and by default reads the whole image
# and accepts it, and writes the partition "linux" as /tmp/mtd.linux.
MTD = """echo "$*" >> /tmp/mtd.calls
case "$1" in
verify) {verify} ;;
write) {write} ;;
esac
"""
ACCEPT = "cat > /dev/null; printf verify:ok"
PLAIN = plain_of(FLOOR)
IMAGE = encrypt(PLAIN)
BIG_PLAIN = plain_of(1 << 20)
BIG_IMAGE = encrypt(BIG_PLAIN)  # more than a pipe holds
SIGPIPE = -13  # the broken-pipe signal ends the run


def flash_tool(verify=ACCEPT, write="cat > /tmp/mtd.linux"):
    return lambda router: router.fake("mtd", MTD.format(verify=verify, write=write))


def fw_row(rc, err, image=IMAGE, args=("/tmp/image",), calls=("verify -",), verdict=None,
           out="", after=None, **kw):
    """A fwupgrade row; `after` adds to the files every run leaves."""
    files = {} if image is None else {"image": image}
    left = dict(files)
    if calls:
        left["mtd.calls"] = "".join(c + "\n" for c in calls).encode()
    if verdict is not None:
        left["mtd.verify"] = verdict
    left.update(after or {})
    kw.setdefault("setup", flash_tool())
    return Row("fwupgrade", list(args), rc, out=out, err=err, files=files, after=left, **kw)


NO_FILE = "No such file or directory"
VERIFY_FAIL = "Image file verify fail\n"
FW_ROWS = {
    "no image named": fw_row(1, f"usage: {PROGRAMS['fwupgrade']} infile ", image=None, args=(),
                             calls=()),
    "image missing": fw_row(255, f"Can't open input for reading: {NO_FILE}\n", image=None,
                            calls=()),
    "image unreadable (a directory)": fw_row(255, "Error reading IV from input.\n", image=DIR,
                                             verdict=b"verify:ok"),
    "image shorter than its counter block": fw_row(
        255, "Error reading IV from input.\n", image=b"\x01\x02\x03\x04\x05",
        verdict=b"verify:ok"),
    "image too small": fw_row(255, "Firmware too small.\n", image=encrypt(plain_of(FLOOR - 1)),
                              verdict=b"verify:ok"),
    # Five descriptors: the image takes the last but one, the pipe finds no
    # pair (and the sanitizer build still has one for its report at exit).
    "verify command cannot be started": fw_row(255, "popen: Too many open files\n", fds=5,
                                               calls=()),
    "verdict with a line end": fw_row(
        255, "", out=VERIFY_FAIL, verdict=b"verify:ok\n",
        setup=flash_tool(verify="cat > /dev/null; echo verify:ok")),
    "verdict empty": fw_row(255, "", out=VERIFY_FAIL, verdict=b"",
                            setup=flash_tool(verify="cat > /dev/null")),
    "verdict of rejection": fw_row(
        255, "", out=VERIFY_FAIL, verdict=b"verify:fail (bad data CRC)",
        setup=flash_tool(verify="cat > /dev/null; printf 'verify:fail (bad data CRC)'; exit 1")),
    "verdict file gone": fw_row(
        255, f"Can't open the result file for reading: {NO_FILE}\n",
        setup=flash_tool(verify=ACCEPT + "; rm /tmp/mtd.verify")),
    # The flash tool's own note of its start cannot be written either.
    "full /tmp: the verdict cannot be written": fw_row(
        255, None, out=VERIFY_FAIL, verdict=b"", full=True, after={"mtd.calls": b""}),
    "verify tool dies before reading the image": fw_row(
        SIGPIPE, "", image=BIG_IMAGE, verdict=b"", setup=flash_tool(verify="exit 0")),
    "write tool dies before reading the image": fw_row(
        SIGPIPE, "", image=BIG_IMAGE, calls=("verify -", "write - linux"), verdict=b"verify:ok",
        setup=flash_tool(write="exit 0")),
    "write tool fails": fw_row(
        255, "Flash write failed: the flash tool exited with status 3\n",
        calls=("verify -", "write - linux"), verdict=b"verify:ok",
        after={"mtd.linux": PLAIN}, setup=flash_tool(write="cat > /tmp/mtd.linux; exit 3")),
    "output file cannot be opened": fw_row(
        255, f"Cannot open pipe to upgrade firmware\npopen: {NO_FILE}\n",
        args=("/tmp/image", "/tmp/no/dir/out.bin"), verdict=b"verify:ok"),
    "full disk for the output file": fw_row(
        255, "Error writing to file.\n", args=("/tmp/image", "{full}/out.bin"),
        verdict=b"verify:ok", full_out=True, after={"{full}/out.bin": b""}),
}

ROWS = {**KIV_ROWS, **WIFISITE_ROWS, **FW_ROWS}


def tmp_state(top, prefix=""):
    """Every file under `top` but the simulated router's own."""
    state = {}
    for p in sorted(top.rglob("*")):
        rel = p.relative_to(top).as_posix()
        if rel.split("/")[0] in INFRA:
            continue
        rel = prefix + rel
        if p.is_symlink():
            state[rel] = "-> " + os.readlink(p)
        elif p.is_dir():
            state[rel] = DIR
        else:
            state[rel] = p.read_bytes()
    return state


def fill(path):
    """Fills the file system of `path` to the last byte."""
    chunk = b"\0" * 4096
    with open(path / "filler", "wb", buffering=0) as f:
        for size in (4096, 512, 1):
            try:
                while True:
                    f.write(chunk[:size])
            except OSError as e:
                assert e.errno == errno.ENOSPC


@pytest.fixture
def full_tmp(tmp_path_factory):
    """A small tmpfs, to be filled up."""
    mnt = tmp_path_factory.mktemp("full")
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k,mode=1777", "tmpfs", str(mnt)],
                   check=True)
    try:
        yield mnt
    finally:
        subprocess.run(["umount", "-l", str(mnt)], check=True)


def make_router(row, tmp_path, request):
    if not row.full:
        return Router(tmp_path)
    router = Router(request.getfixturevalue("full_tmp"))
    outside = tmp_path / "mcusim"
    outside.mkdir()
    (router.tmp / "mcusim").rmdir()
    (router.tmp / "mcusim").symlink_to(outside)
    return router


def run(router, row, args):
    # Only kiv-i2c talks to the MCU.
    sim = row.prog == "kiv-i2c"
    if not row.fds:
        return router.run(row.prog, *args, sim=sim)
    limit = (row.fds, row.fds)
    p = subprocess.run(router.command(row.prog, *args, sim=sim), capture_output=True,
                       stdin=subprocess.DEVNULL,
                       preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, limit),
                       env={"PATH": os.environ.get("PATH", "/usr/bin:/bin")}, timeout=120)
    return Result(p.returncode, p.stdout, p.stderr)


@pytest.mark.parametrize("row", [pytest.param(r, id=k) for k, r in ROWS.items()])
def test_fault(row, tmp_path, request):
    if row.fds and RUN_PREFIX:
        pytest.skip("an emulator holds descriptors of its own")
    router = make_router(row, tmp_path, request)
    router.scenario(row.scenario)
    for name, content in row.files.items():
        if content == DIR:
            (router.tmp / name).mkdir()
        else:
            router.write(name, content)
    if row.setup:
        row.setup(router)
    args = row.args
    if row.full_out:
        full = request.getfixturevalue("full_tmp")
        args = [a.replace("{full}", str(full)) for a in args]
        fill(full)
    if row.full:
        fill(router.tmp)
    r = run(router, row, args)
    assert (r.rc, r.out) == (row.rc, row.out)
    if row.err is not None:
        assert r.err == row.err
    state = tmp_state(router.tmp)
    if row.full_out:
        state.update(tmp_state(full, "{full}/"))
    assert state == row.after
    if row.prog == "kiv-i2c":
        assert router.line_held_at_exit() == [False]
