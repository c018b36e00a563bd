// Verdicts from the engine's answers, classified by the conventions of mate
// problems. The answers are written out here, so every rule is tested on
// its own, without an engine.

import assert from "node:assert/strict";
import { test } from "node:test";
import { judge } from "../lib/verdict.mjs";

const OPTIONS = { time: 60, yozume: true, yozumeTime: 30 };
const THREE = "8k/5BG2/9/7G1/9/9/9/9/9 b 2rb2g4s4n4l18p 1"; // 4b3c+ 1a1b 3b2b
const THREE_LINE = ["4b3c+", "1a1b", "3b2b"];
const FIVE = "6B1k/9/9/9/9/9/9/9/9 b S2rb4g3s4n4l18p 1";
const FIVE_LINE = ["S*2b", "1a1b", "2b1c+", "1b2a", "1c2b"];
const FIVE_VARIATION = ["S*2b", "1a1b", "2b1c+", "1b1a", "1c1b"];
const PIECES = "4k4/9/4P4/9/9/9/9/9/9 b GP2r2b3g4s4n4l16p 1"; // G*5b, the pawn stays in hand

const answer = (fields) => ({ kind: "mate", moves: [], alternatives: [], messages: [], yozumeMs: 100, ms: 5, nodes: 1, ...fields });
const alt = (ply, ref, other) => ({ ply, ref, alt: other, engineText: "(engine)" });
const mate = (moves, alternatives = []) => answer({ moves, alternatives });

test("verdicts, flags and remarks of each kind of answer", () => {
  const cases = [
    ["sound, as stated", { sfen: THREE, stated: 3 }, mate(THREE_LINE), "sound", [], []],
    ["promoting or not is no second solution", { sfen: THREE, stated: 3 },
      mate(THREE_LINE, [alt(1, "4b3c+", "4b3c")]), "sound", [], ["promotion-choice"]],
    ["an alternative at the last move is a remark", { sfen: THREE, stated: 3 },
      mate(THREE_LINE, [alt(3, "3b2b", "3b2a")]), "sound", [], ["last-move"]],
    ["a second first move is an alternative solution, and so is a drop of another piece", { sfen: THREE, stated: 3 },
      mate(THREE_LINE, [alt(1, "4b3c+", "3b2a"), alt(1, "4b3c+", "G*2b")]), "flagged", ["alternative"], []],
    ["length differs from the stated one", { sfen: THREE, stated: 5 }, mate(THREE_LINE), "flagged", ["length"], []],
    ["a mate where the file states none", { sfen: THREE, stated: 0 }, mate(THREE_LINE), "flagged", ["length"], []],
    ["pieces left in hand", { sfen: PIECES, stated: 1 }, mate(["G*5b"]), "flagged", ["pieces-left"], []],
    ["the intended line leaves the engine's at a defender move", { sfen: FIVE, intended: FIVE_VARIATION },
      mate(FIVE_LINE), "flagged", ["intended"], []],
    ["another last move than the file's is a remark", { sfen: THREE, intended: ["4b3c+", "1a1b", "3b2a"] },
      mate(THREE_LINE), "sound", [], ["last-move"]],
    ["no mate", { sfen: THREE, stated: 3 }, answer({ kind: "nomate" }), "flagged", ["no-mate"], []],
    ["no mate, as stated", { sfen: THREE, stated: 0 }, answer({ kind: "nomate" }), "no-mate-as-stated", [], []],
    ["a position the engine refuses is an input error", { sfen: THREE, stated: 0 },
      answer({ kind: "nomate", messages: ["allocated HashMemory=256MB.", "The position has no king of the defender."] }),
      "flagged", ["input-error"], []],
    ["timeout", { sfen: THREE }, answer({ kind: "timeout" }), "flagged", ["timeout"], []],
    ["a crash", { sfen: THREE }, answer({ kind: "crash", fault: "the engine exited with status 3 before answering" }),
      "flagged", ["engine-error"], []],
    ["an illegal line from the engine", { sfen: THREE }, mate(["4b3c+", "1a1b", "9i9h"]), "flagged", ["engine-error"], []],
    ["an alternative search that used its whole budget", { sfen: THREE, stated: 3 },
      answer({ moves: THREE_LINE, yozumeMs: 30_000 }), "sound", [], ["yozume-incomplete"]],
  ];
  for (const [name, item, given, verdict, flags, remarks] of cases) {
    const got = judge(item, given, OPTIONS);
    assert.equal(got.verdict, verdict, name);
    assert.deepEqual(got.flags.map((f) => f.code), flags, name);
    assert.deepEqual(got.remarks.map((f) => f.code), remarks, name);
  }
});

test("an alternative solution names its ply and both moves in USI and Japanese notation", () => {
  const got = judge({ sfen: THREE }, mate(THREE_LINE, [alt(1, "4b3c+", "3b2a"), alt(1, "4b3c+", "G*2b")]), OPTIONS);
  assert.deepEqual(got.alternatives, [{
    ply: 1,
    kind: "alternative",
    ref: "4b3c+",
    refJa: "▲３三角成",
    alts: [{ usi: "3b2a", ja: "▲２一金" }, { usi: "G*2b", ja: "(engine)" }], // no gold in hand: the engine's text stays
  }]);
  assert.equal(got.flags[0].text, "alternative solution at ply 1: 4b3c+ ▲３三角成 -> 3b2a ▲２一金, G*2b (engine) (余詰)");
  assert.deepEqual(got.movesJa, ["▲３三角成", "△１二玉", "▲２二金"]);
});

test("the intended line's deviation names the ply, the side and both moves", () => {
  const got = judge({ sfen: FIVE, stated: 5, intended: FIVE_VARIATION }, mate(FIVE_LINE), OPTIONS);
  assert.equal(got.flags[0].text, "intended line differs at ply 4 (defender): file 1b1a △１一玉, engine 1b2a △２一玉");
});
