"""The simulated router for end-to-end tests.

Every test gets its own directory that stands in for the router's /tmp: each
program runs through `privtmp`, in a mount namespace of its own with that
directory bind-mounted on /tmp, so tests never touch the machine's /tmp and
can run in parallel. kiv-i2c runs with the MCU simulator preloaded; the
simulator's scenario, bus log and memory live in /tmp/mcusim, the attribute
store in /tmp/platform, fake commands in /tmp/bin (first on PATH).

Environment (set by CTest):
  KIV_BUILD_DIR        build tree holding the programs under test
  KIV_HOST_BUILD_DIR   build tree holding privtmp, mtd and the other host
                       tools (default: KIV_BUILD_DIR)
  KIV_SIM_LIB          the MCU simulator library (default: in KIV_BUILD_DIR)
  KIV_RUN_PREFIX       command put before each program (e.g. an emulator)
  KIV_PRELOAD_FIRST    libraries preloaded before the simulator (the
                       sanitizer runtime, which must come first)
"""
import os
import shlex
import stat
import subprocess
from dataclasses import dataclass
from pathlib import Path

import pytest

BUILD = Path(os.environ.get("KIV_BUILD_DIR", Path(__file__).resolve().parent.parent / "build"))
HOST_BUILD = Path(os.environ.get("KIV_HOST_BUILD_DIR", BUILD))
SIM_LIB = Path(os.environ.get("KIV_SIM_LIB", BUILD / "sim" / "libmcusim.so"))
RUN_PREFIX = shlex.split(os.environ.get("KIV_RUN_PREFIX", ""))
PRELOAD_FIRST = os.environ.get("KIV_PRELOAD_FIRST", "")

PROGRAMS = {
    "kiv-i2c": BUILD / "kiv-i2c" / "kiv-i2c",
    "fwupgrade": BUILD / "fwupgrade" / "fwupgrade",
    "fwpack": HOST_BUILD / "fwupgrade" / "fwpack",
    "wifisite-encode": BUILD / "wifisite-encode" / "wifisite-encode",
    "simprobe": BUILD / "sim" / "simprobe",
    "linkprobe": BUILD / "kiv-i2c" / "linkprobe",
    "mcusim": HOST_BUILD / "sim" / "mcusim",
    "mkuimage": HOST_BUILD / "sim" / "mkuimage",
}
PRIVTMP = HOST_BUILD / "sim" / "privtmp"
SIM_BIN = HOST_BUILD / "sim"
# Programs that run on the device (and so under KIV_RUN_PREFIX); the rest
# are host tools.
DEVICE_PROGRAMS = {"kiv-i2c", "fwupgrade", "wifisite-encode", "simprobe", "linkprobe"}


@dataclass
class Result:
    rc: int
    outb: bytes
    errb: bytes

    @property
    def out(self):
        return self.outb.decode("utf-8", "replace")

    @property
    def err(self):
        return self.errb.decode("utf-8", "replace")


@dataclass
class Event:
    pid: int
    t: int  # virtual time in microseconds
    kind: str  # open, close, i2c, gpio, sleep, exit
    fields: list

    @property
    def req(self):
        """Request number of an i2c or gpio event, as an int."""
        return int(self.fields[0], 0)

    @property
    def result(self):
        return int(self.fields[2])

    @property
    def frame(self):
        """Frame bytes (count, then data) of an i2c write or read event."""
        return bytes(int(b, 16) for b in self.fields[3:])


class Router:
    def __init__(self, tmp: Path):
        self.tmp = tmp
        (tmp / "mcusim").mkdir()
        (tmp / "platform").mkdir()
        (tmp / "bin").mkdir()
        os.chmod(tmp, 0o1777)

    # --- set-up -------------------------------------------------------
    def scenario(self, text: str):
        """The MCU's behaviour: see sim/mcusim/preload.cpp for the directives."""
        (self.tmp / "mcusim" / "scenario").write_text(text)

    def nvram(self, values: dict):
        """Firmware variables; a value of None leaves the variable unset."""
        lines = "".join(f"{k}={v}\n" for k, v in values.items() if v is not None)
        (self.tmp / "platform" / "nvram").write_bytes(lines.encode())

    def attrs(self, values: dict):
        """Rule-set attributes: {(rule, index, attr): value}."""
        lines = b"".join(
            f"{r} {i} {a}=".encode() + (v if isinstance(v, bytes) else v.encode()) + b"\n"
            for (r, i, a), v in values.items())
        (self.tmp / "platform" / "attrs").write_bytes(lines)

    def fake(self, name: str, script: str):
        """A fake command, first on PATH: a shell script body."""
        p = self.tmp / "bin" / name
        p.write_text("#!/bin/sh\n" + script)
        p.chmod(p.stat().st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
        return p

    def write(self, name: str, data):
        p = self.tmp / name
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_bytes(data if isinstance(data, bytes) else data.encode())
        return p

    def read(self, name: str):
        """A file of the router's /tmp as bytes, or None when it is missing."""
        p = self.tmp / name
        return p.read_bytes() if p.exists() else None

    # --- running ------------------------------------------------------
    def command(self, prog, *args, sim=True, env=None):
        preload = []
        if prog in DEVICE_PROGRAMS and sim:
            preload = [p for p in PRELOAD_FIRST.split(":") if p] + [str(SIM_LIB)]
        envs = {
            "PATH": f"/tmp/bin:{SIM_BIN}:/usr/local/bin:/usr/bin:/bin",
            "LC_ALL": "C",
        }
        if preload:
            envs["LD_PRELOAD"] = ":".join(preload)
        envs.update(env or {})
        cmd = [str(PRIVTMP), "--bind", str(self.tmp)]
        for k, v in envs.items():
            cmd += ["--env", f"{k}={v}"]
        cmd.append("--")
        if prog in DEVICE_PROGRAMS:
            cmd += RUN_PREFIX
        cmd += [str(PROGRAMS.get(prog, prog))] + [str(a) for a in args]
        return cmd

    def run(self, prog, *args, stdin=b"", sim=True, env=None, timeout=120) -> Result:
        p = subprocess.run(self.command(prog, *args, sim=sim, env=env),
                           input=stdin if isinstance(stdin, bytes) else stdin.encode(),
                           capture_output=True, timeout=timeout,
                           env={"PATH": os.environ.get("PATH", "/usr/bin:/bin")})
        return Result(p.returncode, p.stdout, p.stderr)

    def start(self, prog, *args, sim=True, env=None) -> subprocess.Popen:
        return subprocess.Popen(self.command(prog, *args, sim=sim, env=env),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE,
                                env={"PATH": os.environ.get("PATH", "/usr/bin:/bin")})

    # --- the bus log --------------------------------------------------
    def log(self, kinds=None):
        p = self.tmp / "mcusim" / "bus.log"
        events = []
        if p.exists():
            for line in p.read_text().splitlines():
                pid, t, kind, *fields = line.split()
                if kinds is None or kind in kinds:
                    events.append(Event(int(pid), int(t), kind, fields))
        return events

    def frames(self, req=10):
        """Frames of successful I2C transfers with request `req`, as bytes."""
        return [e.frame for e in self.log({"i2c"}) if e.req == req and e.result >= 0]

    def attempts(self, req=10):
        """Frames of every I2C transfer with request `req`, failed ones too."""
        return [e.frame for e in self.log({"i2c"}) if e.req == req]

    def gpio(self):
        """GPIO requests in order, as ints."""
        return [e.req for e in self.log({"gpio"})]

    def sleeps(self):
        return [int(e.fields[0]) for e in self.log({"sleep"})]

    def line_held_at_exit(self):
        return [e.fields[0] == "line=held" for e in self.log({"exit"})]

    def clear_log(self):
        (self.tmp / "mcusim" / "bus.log").unlink(missing_ok=True)


@pytest.fixture
def router(tmp_path):
    return Router(tmp_path)
