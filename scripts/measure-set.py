#!/usr/bin/env python3
"""A problem set measured the way a GUI drives the engine: the file is split
into shards, each shard runs through its own driver and engine at the same
time (usi-run.mjs of the usi-referee tools, which checks every mate line),
and the shards' results are merged into one results file.

Usage: scripts/measure-set.py --referee DIR [options] ENGINE FILE.tsv OUT.tsv

Prints a summary of OUT.tsv: the verdicts, how many mates are longer or
shorter than expected_plies, the total and median time, the slowest row.
With --against EARLIER.tsv (an OUT.tsv of another run) it also lists the
rows whose verdict, length or line differ and both total times.

The driver comes from the usi-referee folder given by --referee, which must
have had `npm ci` run in it.
Mind the memory: the shards together take their number times --hash.
"""

import argparse
import csv
import os
import statistics
import subprocess
import sys
import tempfile


def read_rows(path):
    csv.field_size_limit(1 << 30)
    with open(path, newline="") as f:
        return list(csv.DictReader(f, delimiter="\t"))


def summary(rows):
    verdicts = {}
    for r in rows:
        verdicts[r["verdict"]] = verdicts.get(r["verdict"], 0) + 1
    mates = [r for r in rows if r["plies"] and int(r["expected_plies"]) > 0]
    longer = sum(1 for r in mates if int(r["plies"]) > int(r["expected_plies"]))
    shorter = sum(1 for r in mates if int(r["plies"]) < int(r["expected_plies"]))
    ms = [int(r["ms"] or 0) for r in rows]
    slowest = max(rows, key=lambda r: int(r["ms"] or 0))
    counts = ", ".join(f"{k} {v}" for k, v in sorted(verdicts.items()))
    return (f"{len(rows)} rows: {counts}; longer than expected {longer}, shorter {shorter}; "
            f"total {sum(ms) / 1000:.1f} s, median {statistics.median(ms):.0f} ms, "
            f"slowest {slowest['id']} {slowest['ms']} ms")


def compare(earlier, now):
    before = {r["id"]: r for r in earlier}
    differ = 0
    for r in now:
        b = before.get(r["id"])
        if b is None:
            continue
        if (b["verdict"], b["plies"], b["moves"]) != (r["verdict"], r["plies"], r["moves"]):
            differ += 1
            print(f"{r['id']}: {b['verdict']} {b['plies'] or '-'} ({b['ms']} ms) -> "
                  f"{r['verdict']} {r['plies'] or '-'} ({r['ms']} ms)")
    common = [r for r in now if r["id"] in before]
    t_before = sum(int(before[r["id"]]["ms"] or 0) for r in common) / 1000
    t_now = sum(int(r["ms"] or 0) for r in common) / 1000
    print(f"{differ} rows differ; time of the common rows {t_before:.1f} s -> {t_now:.1f} s")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("engine")
    ap.add_argument("problems")
    ap.add_argument("out")
    ap.add_argument("--shards", type=int, default=max(1, (os.cpu_count() or 2) - 1))
    ap.add_argument("--hash", type=int, default=1024, help="USI_Hash of each engine (MB)")
    ap.add_argument("--limit", type=int, default=60000, help="go mate time (ms)")
    ap.add_argument("--option", action="append", default=[], metavar="NAME=VALUE",
                    help="a setoption for every engine, for example Threads=4 (repeatable)")
    ap.add_argument("--referee", required=True, help="the usi-referee folder (with its node_modules)")
    ap.add_argument("--against", help="an earlier OUT.tsv to compare with")
    args = ap.parse_args()

    driver = os.path.join(args.referee, "usi-run.mjs")
    if not os.path.exists(os.path.join(args.referee, "node_modules")):
        sys.exit(f"{args.referee}: run `npm ci` there first")
    with open(args.problems) as f:
        lines = f.read().splitlines()
    header, body = lines[0], [l for l in lines[1:] if l and not l.startswith("#")]
    engine = os.path.abspath(args.engine)
    with tempfile.TemporaryDirectory() as tmp:
        procs = []
        for i in range(args.shards):
            shard = os.path.join(tmp, f"shard{i}.tsv")
            with open(shard, "w") as f:
                f.write("\n".join([header] + body[i::args.shards]) + "\n")
            out = os.path.join(tmp, f"out{i}.tsv")
            procs.append((out, subprocess.Popen(
                ["node", driver, "--engine", engine, "--hash", str(args.hash), "--limit", str(args.limit)] +
                [a for o in args.option for a in ("--option", o)] + ["--out", out, shard],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)))
        rows = []
        for out, p in procs:
            p.wait()
            if os.path.exists(out):
                rows += read_rows(out)
        if not rows:
            sys.exit("no results: did the driver start?")
        order = {l.split("\t", 1)[0]: n for n, l in enumerate(body)}
        rows.sort(key=lambda r: order.get(r["id"], len(order)))
        with open(args.out, "w", newline="") as f:
            w = csv.DictWriter(f, fieldnames=list(rows[0].keys()), delimiter="\t", lineterminator="\n")
            w.writeheader()
            w.writerows(rows)
    print(summary(rows))
    if args.against:
        compare(read_rows(args.against), rows)


if __name__ == "__main__":
    main()
