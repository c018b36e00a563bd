#!/usr/bin/env node
// A scripted USI engine for the checker's tests of engine faults: it mates
// the one-ply problem, exits on the crash position and never answers the
// hang position.
import { createInterface } from "node:readline";

export const MATE = "4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1";
export const CRASH = "8k/9/8P/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1";
export const HANG = "k8/9/P8/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1";

if (process.argv[1] && process.argv[1].endsWith("fake-engine.mjs")) {
  let sfen = "";
  const say = (line) => process.stdout.write(`${line}\n`);
  createInterface({ input: process.stdin }).on("line", (line) => {
    if (line === "usi") say("id name Fake 1.0\nusiok");
    else if (line === "isready") say("readyok");
    else if (line.startsWith("position sfen ")) sfen = line.slice(14);
    else if (line.startsWith("go mate")) {
      if (sfen === MATE) say("checkmate G*5b");
      else if (sfen === CRASH) process.exit(3);
      else if (sfen !== HANG) say("checkmate nomate");
    } else if (line === "quit") process.exit(0);
  });
}
