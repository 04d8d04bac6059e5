#!/usr/bin/python3
"""Runs the libFuzzer harnesses for a bounded time each and reports.

    fuzz/run.py [--build DIR] [--seconds N] [--work DIR] [HARNESS...]

Each harness starts from its seeds (fuzz/seeds.py) and the corpus it grew
before (WORK/corpus/HARNESS, kept between runs), runs for N seconds in a
private /tmp (privtmp, root), and reports executions, coverage and crashes.
A crash input is kept as WORK/crashes/HARNESS-crash-...; reproduce it with
`BUILD/fuzz/privtmp -- BUILD/fuzz/HARNESS FILE`. Exit status 1 when any
harness crashed or did not run.
"""
import argparse
import re
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import seeds  # noqa: E402

HERE = Path(__file__).resolve().parent
# Harness, its dictionary, its largest input.
HARNESSES = [
    ("fuzz_kiv_words", "kiv.dict", 512),
    ("fuzz_raw_args", "kiv.dict", 256),
    ("fuzz_temp_offset", None, 64),
    ("fuzz_address", None, 64),
    ("fuzz_base64", None, 4096),
    ("fuzz_wifisite", None, 8192),
    ("fuzz_decode", None, 8192),
]


def run_one(build, work, name, dict_name, max_len, seconds):
    corpus = work / "corpus" / name
    seed_dir = work / "seeds" / name
    crashes = work / "crashes"
    for d in (corpus, crashes):
        d.mkdir(parents=True, exist_ok=True)
    shutil.rmtree(seed_dir, ignore_errors=True)
    seed_dir.mkdir(parents=True)
    for i, s in enumerate(seeds.seeds(name)):
        (seed_dir / f"seed-{i:03d}").write_bytes(s)
    before = set(crashes.glob(f"{name}-*"))
    cmd = [str(build / "fuzz" / "privtmp"), "--", str(build / "fuzz" / name),
           f"-max_total_time={seconds}", f"-max_len={max_len}", "-timeout=10",
           # The simulated MCU answers sleeps at once, the fuzzer's own
           # memory watch included: no watch thread.
           "-rss_limit_mb=0",
           # The programs' own output, not the fuzzer's reports.
           "-close_fd_mask=3", "-print_final_stats=1",
           f"-artifact_prefix={crashes}/{name}-", str(corpus), str(seed_dir)]
    if dict_name:
        cmd.insert(3, f"-dict={HERE / dict_name}")
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                       errors="replace")
    stats = dict(re.findall(r"^stat::(\w+):\s+(\d+)", p.stdout, re.M))
    cov = re.findall(r"cov: (\d+) ft: (\d+) corp: (\d+)", p.stdout)
    found = sorted(set(crashes.glob(f"{name}-*")) - before)
    ok = p.returncode == 0 and not found
    if not ok:
        tail = "\n".join(p.stdout.splitlines()[-60:])
        print(f"--- {name}: exit status {p.returncode}\n{tail}\n", file=sys.stderr)
    return dict(name=name, seconds=seconds, execs=int(stats.get("number_of_executed_units", 0)),
                rate=int(stats.get("average_exec_per_sec", 0)),
                cov=int(cov[-1][0]) if cov else 0, corpus=int(cov[-1][2]) if cov else 0,
                crashes=[f.name for f in found], ok=ok)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", type=Path, default=HERE.parent / "build-fuzz")
    ap.add_argument("--seconds", type=int, default=15, help="per harness")
    ap.add_argument("--work", type=Path, help="corpora and crashes (default BUILD/fuzz-work)")
    ap.add_argument("harness", nargs="*", help="default: all")
    args = ap.parse_args()
    work = (args.work or args.build / "fuzz-work").resolve()
    known = {h[0]: h for h in HARNESSES}
    names = args.harness or list(known)
    for n in names:
        if n not in known:
            ap.error(f"no harness {n}; there are {', '.join(known)}")
    results = [run_one(args.build.resolve(), work, *known[n][0:3], args.seconds) for n in names]
    print(f"{'harness':<18} {'seconds':>7} {'executions':>11} {'exec/s':>7} {'edges':>6} "
          f"{'corpus':>6}  crashes")
    for r in results:
        print(f"{r['name']:<18} {r['seconds']:>7} {r['execs']:>11} {r['rate']:>7} {r['cov']:>6} "
              f"{r['corpus']:>6}  {len(r['crashes'])} {' '.join(r['crashes'])}")
    return 0 if all(r["ok"] for r in results) else 1


if __name__ == "__main__":
    sys.exit(main())
