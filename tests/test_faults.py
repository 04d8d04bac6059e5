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

from conftest import RUN_PREFIX, Result, Router
from kiv import USAGE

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
    files: dict = field(default_factory=dict)  # name -> bytes, DIR, or "-> target"
    after: dict = field(default_factory=dict)  # every file afterwards, as in `files`
    setup: Optional[Callable] = None
    full: bool = False  # /tmp is full when the program starts
    fds: int = 0  # descriptor limit, 0: none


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

ROWS = {**KIV_ROWS, **WIFISITE_ROWS}


def tmp_state(router):
    """Every file under the router's /tmp but the simulator's own."""
    state = {}
    for p in sorted(router.tmp.rglob("*")):
        rel = p.relative_to(router.tmp).as_posix()
        if rel.split("/")[0] in INFRA:
            continue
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
def full_tmp(tmp_path):
    """A small tmpfs for a router's /tmp; the simulator's files stay outside."""
    mnt = tmp_path / "full"
    mnt.mkdir()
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


def run(router, row):
    if not row.fds:
        return router.run(row.prog, *row.args)
    limit = (row.fds, row.fds)
    p = subprocess.run(router.command(row.prog, *row.args), capture_output=True, stdin=subprocess.DEVNULL,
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
    if row.full:
        fill(router.tmp)
    r = run(router, row)
    assert (r.rc, r.out) == (row.rc, row.out)
    if row.err is not None:
        assert r.err == row.err
    assert tmp_state(router) == row.after
    if row.prog == "kiv-i2c":
        assert router.line_held_at_exit() == [False]
