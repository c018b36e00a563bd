// Reading every input format: the problem position, the stated length and
// the intended line, and input errors with where and why.

import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { readInputs } from "../lib/inputs.mjs";

const data = (name) => fileURLToPath(new URL(`data/${name}`, import.meta.url));
const sample = (name) => fileURLToPath(new URL(`../samples/${name}`, import.meta.url));

const SEVEN = ["P*1b", "1a2b", "2c3b+", "2b1b", "1d2c+", "1b1a", "3b2b"];
const FIVE = ["S*2b", "1a1b", "2b1c+", "1b2a", "1c2b"];

test("records of each format give the problem, its stated length and its intended line", () => {
  const cases = [
    {
      file: "bishops-sjis.kif", // Shift_JIS, CRLF, the defender's hand as "残り全部"
      want: [{ id: "bishops-sjis", title: "角二枚の七手詰", sfen: "8k/9/7B1/8B/9/9/9/9/9 b P2r4g4s4n4l17p 1", stated: 7, intended: SEVEN }],
    },
    {
      file: "silver-utf8.kif", // UTF-8 with comments and a variation: the main line is the intended one
      want: [{ id: "silver-utf8", sfen: "6B1k/9/9/9/9/9/9/9/9 b S2rb4g3s4n4l18p 1", stated: 5, intended: FIVE }],
    },
    {
      file: "choice.ki2",
      want: [{ id: "choice", sfen: "8k/5BG2/9/7G1/9/9/9/9/9 b 2rb2g4s4n4l18p 1", stated: 3, intended: ["4b3c+", "1a1b", "3b2b"] }],
    },
    {
      file: "pair.csa", // two records, the defender's hand as "00AL"; the second has no moves
      want: [
        { id: "pair#1", record: 1, sfen: "8k/9/7P1/8P/9/9/9/9/9 b S2r2b4g3s4n4l16p 1", stated: 3, intended: ["S*2b", "1a1b", "1d1c+"] },
        { id: "pair#2", record: 2, sfen: "8k/9/8P/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1", stated: null, intended: null },
      ],
    },
    {
      file: "nonpromotion.kif", // the first move written 不成
      want: [{ sfen: "8k/6S2/7R1/6B2/9/9/9/9/9 b rb4g3s4n4l18p 1", stated: 1, intended: ["2c2a"] }],
    },
    {
      file: sample("sound.kif"), // Shift_JIS; move 9 is ２三桂不成(35)
      want: [{ title: "桂不成の十三手詰", stated: 13, intended: "2c2b+ 3a2b 4c1c+ 2d1c 1d2c+ 2b1a 2c3c 2a2b 3e2c 1a2a 3c4c 5d4c 3g3a+".split(" ") }],
    },
    {
      file: sample("cooked.ki2"),
      want: [{ title: "銀打ちの三手詰（余詰あり）", author: "見本 作", stated: 3 }],
    },
    {
      file: "two-records.kif", // each with 残り全部; the second states 手数：5 over three moves
      want: [
        { id: "two-records#1", record: 1, sfen: "4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1", stated: 1, intended: ["G*5b"] },
        { id: "two-records#2", record: 2, title: "二局目", stated: 3, fileLength: { header: 5, moves: 3 } },
      ],
    },
    {
      file: "illegal.sfen", // solved never: flagged with the reason
      want: [
        { illegal: { reason: "dead-piece", at: "▲９一歩" } },
        { illegal: { reason: "dead-piece", at: "▲９二桂" } },
        { illegal: { reason: "two-pawns", side: "black", file: 5, at: "▲５三歩 ▲５四歩" } },
        { illegal: { reason: "not-to-move-in-check", side: "white" } },
        { illegal: { reason: "too-many", piece: "歩", count: 19, max: 18 } },
        { illegal: { reason: "no-king", side: "white" } },
        { illegal: { reason: "kings", side: "black", count: 2 } },
      ],
    },
    {
      file: "lines.sfen",
      want: [
        { line: 2, sfen: "4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1", stated: 1 },
        { line: 3, sfen: "4k4/9/4P4/9/9/9/9/9/9 b GP2r2b3g4s4n4l16p 1", stated: null },
        // a position command: the problem is the position after its moves
        { line: 5, sfen: "3k5/9/4P4/9/9/9/9/9/4K4 b G2r2b3g4s4n4l17p 1", stated: null },
        { line: 6, sfen: "lnsgkgsnl/1r5b1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL b - 1", stated: 3 },
        { line: 7, error: /not a position/ },
        { line: 8, error: /optionally followed by a tab and a length/ },
      ],
    },
    {
      file: "bad.tsv",
      want: [
        { id: "ok", line: 2, stated: 1 },
        { id: "not-a-number", line: 3, error: /expected_plies 'one' is not a number/ },
        { id: "not-a-position", line: 4, error: /not a position/ },
      ],
    },
  ];
  for (const { file, want } of cases) {
    const got = readInputs([file.includes("/") ? file : data(file)]);
    assert.equal(got.length, want.length, file);
    want.forEach((w, k) => {
      for (const [field, value] of Object.entries(w)) {
        if (value instanceof RegExp) assert.match(got[k][field], value, `${file} #${k + 1} ${field}`);
        else assert.deepEqual(got[k][field], value, `${file} #${k + 1} ${field}`);
      }
      if (!w.error) assert.equal(got[k].error, undefined, `${file} #${k + 1}: ${got[k].error}`);
    });
  }
});

test("broken files become input errors that say where and why", () => {
  const cases = [
    ["garbled.kif", { line: 22, error: /Invalid move/ }],
    ["illegal.kif", { line: 22, error: /intended line, move 2: illegal move 1a2b/ }],
    // the line as the file has it, not as it was handed to the record library
    ["unread-move.kif", { line: 18, error: /^Invalid move: 1 ２一飛不成\(99\)/ }],
    ["short-board.csa", { line: 5, error: /board row P4 does not hold nine squares/ }],
    ["binary.kif", { error: /neither UTF-8 nor Shift_JIS/ }],
    ["missing.kif", { error: /cannot read: no such file/ }],
  ];
  // a move line the record library takes for a special move ends no line unsaid
  const dir = mkdtempSync(join(tmpdir(), "karvelo-check-"));
  const unknown = join(dir, "unknown-move.kif");
  writeFileSync(unknown, readFileSync(data("nonpromotion.kif"), "utf8").replace("２一飛不成(23)", "２一飛成らず(23)"));
  cases.push([unknown, { line: 18, error: /move 1 is not a move that can be read: '２一飛成らず\(23\)'/ }]);
  for (const [file, want] of cases) {
    const [item, ...more] = readInputs([file.includes("/") ? file : data(file)]);
    assert.equal(more.length, 0, file);
    assert.match(item.error, want.error, file);
    assert.equal(item.line, want.line, file);
    assert.equal(item.sfen, undefined, file);
  }
});

test("folders are read in natural name order; positions can be given as arguments", () => {
  const dir = mkdtempSync(join(tmpdir(), "karvelo-check-"));
  writeFileSync(join(dir, "p10.sfen"), "8k/9/8P/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1\n");
  writeFileSync(join(dir, "p9.sfen"), "4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1\n");
  writeFileSync(join(dir, "notes.md"), "not a problem file\n");
  const got = readInputs([dir, "8k/9/8P/9/9/9/9/9/9 b G2r2b3g4s4n4l17p", "not-a-file"]);
  assert.deepEqual(got.map((i) => i.id), ["p9.sfen:1", "p10.sfen:1", "position-1", "not-a-file"]);
  assert.equal(got[2].sfen, "8k/9/8P/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1");
  assert.match(got[3].error, /no such file/);
});
