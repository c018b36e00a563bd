#!/usr/bin/env node
// A scripted USI engine for the checker's tests of engine faults and of
// what the engine says about its length: it mates the one-ply problem,
// exits on the crash position, never answers the hang position, and
// answers two mates after saying whether their length was proved.
import { createInterface } from "node:readline";
import { encodeShiftJis } from "../lib/kif.mjs";

export const MATE = "4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1";
export const CRASH = "8k/9/8P/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1";
export const HANG = "k8/9/P8/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1";
export const NOT_PROVED = "8k/9/7P1/8P/9/9/9/9/9 b S2r2b4g3s4n4l16p 1";
export const PROVED = "8k/9/8P/9/9/9/9/9/9 b G2r2b3g4s4n4l16p 1";

const ANSWERS = {
  [MATE]: [null, "G*5b"],
  [NOT_PROVED]: ["Mate in 3 found, length not proved: a mate within 1 plies not ruled out.  3手詰を発見、手数は未証明。", "S*2b 1a1b 1d1c+"],
  [PROVED]: ["Mate in 1, length proved.  1手詰、手数は証明済み。", "G*1b"],
};

if (process.argv[1] && process.argv[1].endsWith("fake-engine.mjs")) {
  let sfen = "";
  const say = (line) => process.stdout.write(`${line}\n`);
  createInterface({ input: process.stdin }).on("line", (line) => {
    if (line === "usi") say("id name Fake 1.0\nusiok");
    else if (line === "isready") say("readyok");
    else if (line.startsWith("position sfen ")) sfen = line.slice(14);
    else if (line.startsWith("go mate")) {
      if (sfen === CRASH) process.exit(3);
      else if (sfen === HANG) return;
      const [message, moves] = ANSWERS[sfen] ?? [null, "nomate"];
      // the engine's info strings: English, two blanks, Japanese in Shift_JIS
      if (message) process.stdout.write(Buffer.concat([Buffer.from("info string "), encodeShiftJis(message), Buffer.from("\n")]));
      say(`checkmate ${moves}`);
    } else if (line === "quit") process.exit(0);
  });
}
