// Verdicts from the engine's answers, classified by the conventions of mate
// problems, and their texts in both languages. The answers are written out
// here, so every rule is tested on its own, without an engine.

import assert from "node:assert/strict";
import { test } from "node:test";
import { flagText } from "../lib/texts.mjs";
import { judge } from "../lib/verdict.mjs";

const OPTIONS = { time: 60, yozume: true, yozumeTime: 30 };
const THREE = "8k/5BG2/9/7G1/9/9/9/9/9 b 2rb2g4s4n4l18p 1"; // 4b3c+ 1a1b 3b2b; ▲２二馬 and ▲２三金 mate last too
const THREE_LINE = ["4b3c+", "1a1b", "3b2b"];
const UNIQUE = "8k/9/7P1/8P/9/9/9/9/9 b S2r2b4g3s4n4l16p 1"; // S*2b 1a1b 1d1c+, the only mate
const UNIQUE_LINE = ["S*2b", "1a1b", "1d1c+"];
const FIVE = "6B1k/9/9/9/9/9/9/9/9 b S2rb4g3s4n4l18p 1";
const FIVE_LINE = ["S*2b", "1a1b", "2b1c+", "1b2a", "1c2b"];
const FIVE_VARIATION = ["S*2b", "1a1b", "2b1c+", "1b1a", "1c1b"];
const PIECES = "4k4/9/4P4/9/9/9/9/9/9 b GP2r2b3g4s4n4l16p 1"; // G*5b, the pawn stays in hand
const ROOK = "8k/6S2/7R1/6B2/9/9/9/9/9 b rb4g3s4n4l18p 1"; // 2c2a mates promoted or not
const COOKED = "4+B2k1/9/9/7BN/9/9/9/9/9 b S2r4g3s3n4l18p 1"; // S*2b 2a3b 2d3c+; 1d2b+ and S*3b mate too

const answer = (fields) => ({ kind: "mate", moves: [], alternatives: [], length: null, messages: [], yozumeMs: 100, ms: 5, nodes: 1, ...fields });
const alt = (ply, ref, other, line = null) => ({ ply, ref, alt: other, engineText: "(engine)", line });
const mate = (moves, alternatives = []) => answer({ moves, alternatives });
const NOT_PROVED = "Mate in 3 found, length not proved: a mate within 1 plies not ruled out.  3手詰を発見、手数は未証明。";

test("verdicts, flags and remarks of each kind of answer", () => {
  const cases = [
    ["sound, as stated", { sfen: UNIQUE, stated: 3 }, mate(UNIQUE_LINE), "sound", [], []],
    ["the checker finds the other mating last moves itself", { sfen: THREE, stated: 3 }, mate(THREE_LINE), "sound", [], ["last-move"]],
    ["promoting or not is no second solution", { sfen: THREE, stated: 3 },
      mate(THREE_LINE, [alt(1, "4b3c+", "4b3c")]), "sound", [], ["promotion-choice", "last-move"]],
    ["promoting or not at the last move is no second solution either", { sfen: ROOK, stated: 1 }, mate(["2c2a+"]),
      "sound", [], ["promotion-choice"]],
    ["a second first move is an alternative solution, and so is a drop of another piece", { sfen: UNIQUE, stated: 3 },
      mate(UNIQUE_LINE, [alt(1, "S*2b", "1d1c+"), alt(1, "S*2b", "G*2b")]), "flagged", ["alternative"], []],
    ["a longer length than stated", { sfen: UNIQUE, stated: 1 }, mate(UNIQUE_LINE), "flagged", ["length"], []],
    ["a shorter mate than stated is an early mate", { sfen: UNIQUE, stated: 5 }, mate(UNIQUE_LINE), "flagged", ["early-mate"], []],
    ["a mate where the file states none", { sfen: UNIQUE, stated: 0 }, mate(UNIQUE_LINE), "flagged", ["length"], []],
    ["a length the engine did not prove", { sfen: UNIQUE, stated: 3 },
      answer({ moves: UNIQUE_LINE, length: { proved: false, message: NOT_PROVED }, messages: [NOT_PROVED] }), "flagged", ["length-not-proved"], []],
    ["a proved length", { sfen: UNIQUE, stated: 3 },
      answer({ moves: UNIQUE_LINE, length: { proved: true, message: "Mate in 3, length proved: no mate within 1 plies." } }), "sound", [], []],
    ["a file whose stated length is not its main line's", { sfen: UNIQUE, stated: 3, fileLength: { header: 5, moves: 3 } },
      mate(UNIQUE_LINE), "flagged", ["file-length"], []],
    ["pieces left in hand", { sfen: PIECES, stated: 1 }, mate(["G*5b"]), "flagged", ["pieces-left"], []],
    ["the intended line leaves the engine's at a defender move", { sfen: FIVE, intended: FIVE_VARIATION },
      mate(FIVE_LINE), "flagged", ["intended"], ["last-move"]],
    ["another last move than the file's is a remark", { sfen: UNIQUE, intended: ["S*2b", "1a1b", "1d1c"] },
      mate(UNIQUE_LINE), "sound", [], ["last-move"]],
    ["no mate", { sfen: THREE, stated: 3 }, answer({ kind: "nomate" }), "flagged", ["no-mate"], []],
    ["no mate, as stated", { sfen: THREE, stated: 0 }, answer({ kind: "nomate" }), "no-mate-as-stated", [], []],
    ["a position the engine refuses is an input error", { sfen: THREE, stated: 0 },
      answer({ kind: "nomate", messages: ["allocated HashMemory=256MB.", "The position has no king of the defender."] }),
      "flagged", ["input-error"], []],
    ["timeout", { sfen: THREE }, answer({ kind: "timeout" }), "flagged", ["timeout"], []],
    ["a crash", { sfen: THREE }, answer({ kind: "crash", fault: "the engine exited with status 3 before answering" }),
      "flagged", ["engine-error"], []],
    ["an illegal line from the engine", { sfen: THREE }, mate(["4b3c+", "1a1b", "9i9h"]), "flagged", ["engine-error"], []],
    ["an alternative search that used its whole budget", { sfen: UNIQUE, stated: 3 },
      answer({ moves: UNIQUE_LINE, yozumeMs: 30_000 }), "sound", [], ["yozume-incomplete"]],
  ];
  for (const [name, item, given, verdict, flags, remarks] of cases) {
    const got = judge(item, given, OPTIONS);
    assert.equal(got.verdict, verdict, name);
    assert.deepEqual(got.flags.map((f) => f.code), flags, name);
    assert.deepEqual(got.remarks.map((f) => f.code), remarks, name);
  }
});

test("a cook is shown with its whole line and length, against the solution's", () => {
  const cook = ["1d2b+", "2a2b", "5a3c", "2b2a", "S*2b", "2a1b", "2b1c", "1b2a", "1c2b+"];
  const got = judge({ sfen: COOKED, stated: 3 },
    mate(["S*2b", "2a3b", "2d3c+"], [alt(1, "S*2b", "1d2b+", cook), alt(1, "S*2b", "S*3b", ["S*3b", "2a1b"])]), OPTIONS);
  const [group] = got.alternatives;
  assert.deepEqual(group.ref, { usi: "S*2b", ja: "▲２二銀" });
  assert.deepEqual(group.alts.map((a) => [a.usi, a.plies, a.movesJa.slice(0, 3).join(" ")]), [
    ["1d2b+", 9, "▲２二桂成 △同　玉 ▲３三馬"],
    ["S*3b", 2, "▲３二銀 △１二玉"],
  ]);
  assert.equal(flagText(got.flags[0], "ja"), "余詰（1手目）：▲２二桂成 9手、▲３二銀 2手、作意 ▲２二銀（3手）");
  assert.equal(flagText(got.flags[0], "en"),
    "alternative solution at ply 1: S*2b ▲２二銀 -> 1d2b+ ▲２二桂成 (9 plies), S*3b ▲３二銀 (2 plies), against 3 plies (余詰)");
  // a line that does not take the alternative's move is not shown as its line
  const stray = judge({ sfen: COOKED }, mate(["S*2b", "2a3b", "2d3c+"], [alt(1, "S*2b", "S*3b", ["S*2b"])]), OPTIONS);
  assert.deepEqual(stray.alternatives[0].alts[0], { usi: "S*3b", ja: "▲３二銀", plies: null, moves: [], movesJa: [] });
});

test("flags read in Japanese and in English", () => {
  const cases = [
    [judge({ sfen: FIVE, stated: 5, intended: FIVE_VARIATION }, mate(FIVE_LINE), OPTIONS).flags[0],
      "4手目（玉方）で作意と異なる：作意 △１一玉、エンジン △２一玉",
      "intended line differs at ply 4 (defender): file 1b1a △１一玉, engine 1b2a △２一玉"],
    [judge({ sfen: ROOK }, mate(["2c2a+"]), OPTIONS).remarks[0],
      "成不成（1手目）：▲２一飛成でも▲２一飛不成 1手でも詰む（余詰ではない）",
      "promotion choice at ply 1: 2c2a+ ▲２一飛成 or 2c2a ▲２一飛不成 (1 ply) (成不成, no second solution)"],
    [{ code: "early-mate", found: 11, stated: 13 }, "早詰：11手で詰む（記載は13手）", "early mate (早詰): mate in 11 plies, stated 13 plies"],
    [{ code: "length-not-proved", message: NOT_PROVED }, "3手詰を発見、手数は未証明。",
      "Mate in 3 found, length not proved: a mate within 1 plies not ruled out."],
    [{ code: "illegal-position", reason: "two-pawns", side: "black", file: 5, at: "▲５三歩 ▲５四歩" },
      "不正な局面：二歩 ▲５三歩 ▲５四歩", "illegal position: two unpromoted pawns of black on file 5: ▲５三歩 ▲５四歩 (二歩)"],
    [{ code: "no-mate", stated: 1 }, "不詰（記載は1手）", "no mate (不詰), stated 1 ply"],
  ];
  for (const [flag, ja, en] of cases) {
    assert.equal(flagText(flag, "ja"), ja);
    assert.equal(flagText(flag, "en"), en);
  }
});
