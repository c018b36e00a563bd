#!/usr/bin/env python3
"""The long run: many problems solved in one engine process with the table
kept, as a GUI does over an evening, each answer compared with the answer of
a fresh process, and the kept process's resident memory watched.

Usage: scripts/long-run.py [options] FILE.tsv...

The files are problem lists (TSV with a header line: id, sfen, ...). The kept process gets every problem in turn (usinewgame,
position, go mate, gameover); a fresh process is started for each problem
as well, a few at a time. Answers must agree in their result (mate, no mate,
timeout) and, for a mate, in the number of plies; the lines themselves may
differ. A mate line of an even number of plies, which ends on the defender's
move, is reported as broken. The kept process's peak resident memory (VmHWM in /proc/PID/status)
must stay within USI_Hash plus --slack megabytes.

Prints one line per problem whose answers differ, and a summary. Exits 0
when every answer agrees and the memory stayed within the limit, else 1.
"""

import argparse
import concurrent.futures
import os
import select
import subprocess
import sys
import time

MIB = 1024 * 1024


class Engine:
    """One engine process driven through pipes."""

    def __init__(self, path, hash_mb):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, bufsize=0)
        self.pending = b""
        self.send("usi")
        self.read_until("usiok", 10)
        self.send(f"setoption name USI_Hash value {hash_mb}")
        self.send("isready")
        self.read_until("readyok", 10)

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()

    def read_line(self, deadline):
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no answer in time")
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                if not chunk:
                    raise EOFError("the engine ended")
                self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode("latin-1")

    def read_until(self, prefix, seconds):
        deadline = time.monotonic() + seconds
        while True:
            line = self.read_line(deadline)
            if line.startswith(prefix):
                return line

    def solve(self, sfen, time_ms):
        """Returns the answer as ("mate", plies), ("nomate", 0) or ("timeout", 0)."""
        self.send("usinewgame")
        self.send("position sfen " + sfen)
        self.send(f"go mate {time_ms}")
        # The engine keeps to the time limit; the margin covers the final
        # line walks and a busy machine.
        words = self.read_until("checkmate", time_ms / 1000 + 60).split()
        self.send("gameover")
        if len(words) > 1 and words[1] in ("nomate", "timeout"):
            return (words[1], 0)
        return ("mate", len(words) - 1)

    def memory_kib(self):
        """Current and peak resident memory in KiB."""
        fields = {}
        with open(f"/proc/{self.proc.pid}/status") as status:
            for line in status:
                key, _, value = line.partition(":")
                fields[key] = value.split()
        return int(fields["VmRSS"][0]), int(fields["VmHWM"][0])

    def close(self):
        try:
            self.send("quit")
            self.proc.wait(10)
        except (OSError, subprocess.TimeoutExpired):
            self.proc.kill()
            self.proc.wait()


def load(paths):
    problems = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            next(f)  # header
            for line in f:
                cols = line.rstrip("\n").split("\t")
                if len(cols) >= 2 and cols[0]:
                    problems.append((cols[0], cols[1]))
    return problems


def fresh_answer(args, sfen):
    engine = Engine(args.engine, args.hash)
    try:
        return engine.solve(sfen, args.time)
    finally:
        engine.close()


def text(answer):
    kind, plies = answer
    return f"mate {plies}" if kind == "mate" else kind


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("files", nargs="+", help="problem lists (TSV)")
    parser.add_argument("--engine", default=os.path.join(os.path.dirname(__file__), "..", "build", "karvelo"))
    parser.add_argument("--hash", type=int, default=64, help="USI_Hash in megabytes (default 64)")
    parser.add_argument("--time", type=int, default=30000, help="go mate time per problem in ms (default 30000)")
    parser.add_argument("--slack", type=int, default=32,
                        help="megabytes allowed above USI_Hash (default 32)")
    parser.add_argument("--fresh", type=int, default=3, help="fresh processes at once (default 3)")
    args = parser.parse_args()

    problems = load(args.files)
    limit_kib = (args.hash + args.slack) * 1024
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(args.fresh) as pool:
        fresh = [pool.submit(fresh_answer, args, sfen) for _, sfen in problems]
        kept = Engine(args.engine, args.hash)
        differences = 0
        broken = 0
        over_limit = None
        peak_kib = 0
        kinds = {}
        for i, (pid, sfen) in enumerate(problems):
            answer = kept.solve(sfen, args.time)
            rss_kib, peak_kib = kept.memory_kib()
            if peak_kib > limit_kib and over_limit is None:
                over_limit = (pid, peak_kib)
            other = fresh[i].result()
            kinds[answer[0]] = kinds.get(answer[0], 0) + 1
            if answer != other:
                differences += 1
                print(f"{pid}: kept table {text(answer)}, fresh process {text(other)}", flush=True)
            for who, a in (("kept table", answer), ("fresh process", other)):
                if a[0] == "mate" and a[1] % 2 == 0:
                    broken += 1
                    print(f"{pid}: the {who}'s mate line of {a[1]} plies ends on the defender's move", flush=True)
            if (i + 1) % 50 == 0:
                print(f"... {i + 1} problems, resident {rss_kib // 1024} MB, peak {peak_kib // 1024} MB",
                      file=sys.stderr, flush=True)
        kept.close()

    print(f"{len(problems)} problems in {time.monotonic() - started:.0f} s: "
          + ", ".join(f"{n} {k}" for k, n in sorted(kinds.items())))
    print(f"{differences} answers of the kept process differ from a fresh process's")
    if broken:
        print(f"{broken} mate lines end on the defender's move")
    print(f"peak resident memory {peak_kib / 1024:.1f} MB, limit {args.hash} + {args.slack} MB")
    if over_limit:
        print(f"over the limit first after {over_limit[0]}: {over_limit[1] / 1024:.1f} MB")
    return 0 if differences == 0 and broken == 0 and over_limit is None else 1


if __name__ == "__main__":
    sys.exit(main())
