// The report page, rendered by headless Chromium: every problem with a
// position has its board drawn with its pieces and hands, the cooks and the
// author's line are there to step through, the page speaks Japanese or
// English, the filter hides the sound problems, the page as a picture is
// not blank, and every character it shows is drawn by a font (no empty
// boxes where a CJK font is missing).

import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { PNG } from "pngjs";
import { FONTS, reportHtml } from "../lib/report.mjs";
import { judge, unsolved } from "../lib/verdict.mjs";
import { chromium, findChromium } from "./chromium.mjs";

const OPTIONS = { time: 60, yozume: true, yozumeTime: 30 };
const answer = (fields) => ({ kind: "mate", moves: [], alternatives: [], length: null, messages: [], yozumeMs: 100, ms: 120, nodes: 1, ...fields });
const COOK = ["1d2b+", "2a2b", "5a3c", "2b2a", "S*2b", "2a1b", "2b1c", "1b2a", "1c2b+"];
const NOT_PROVED = { proved: false, message: "Mate in 3 found, length not proved: a mate within 1 plies not ruled out.  3手詰を発見、手数は未証明。" };

/** Problems with a position (sound, no mate, a cook, an unproved length, one ply), an illegal diagram and an input error. */
function records() {
  const problems = [
    ["sound", "8k/9/7P1/8P/9/9/9/9/9 b S2r2b4g3s4n4l16p 1", answer({ moves: ["S*2b", "1a1b", "1d1c+"] })],
    ["nomate", "4k4/9/9/9/9/9/9/9/9 b 2r2b4g4s4n4l18p 1", answer({ kind: "nomate" })],
    ["alternative", "4+B2k1/9/9/7BN/9/9/9/9/9 b S2r4g3s3n4l18p 1",
      answer({ moves: ["S*2b", "2a3b", "2d3c+"], alternatives: [{ ply: 1, ref: "S*2b", alt: "1d2b+", engineText: "", line: COOK }] })],
    ["unproved", "8k/9/7P1/8P/9/9/9/9/9 b S2r2b4g3s4n4l16p 1", answer({ moves: ["S*2b", "1a1b", "1d1c+"], length: NOT_PROVED })],
  ];
  const made = problems.map(([id, sfen, given], k) => {
    const item = { index: k + 1, key: `set.tsv:${k + 2}`, source: "set.tsv", line: k + 2, id, sfen, stated: 3 };
    if (id === "alternative") Object.assign(item, { author: "見本 作", intended: ["S*2b", "2a3b", "2d3c"] });
    return { ...item, ...judge(item, given, OPTIONS), ms: given.ms };
  });
  const one = { index: 5, key: "one.sfen:1", source: "one.sfen", line: 1, id: "one", sfen: "4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1", stated: 1 };
  made.push({ ...one, ...judge(one, answer({ moves: ["G*5b"] }), OPTIONS) });
  const illegal = { index: 6, key: "bad.sfen:1", source: "bad.sfen", line: 1, id: "nifu", sfen: "4k4/9/4P4/4P4/9/9/9/9/9 b G2r2b3g4s4n4l16p 1",
    illegal: { reason: "two-pawns", side: "black", file: 5, at: "▲５三歩 ▲５四歩" } };
  made.push({ ...illegal, ...unsolved(illegal) });
  const broken = { index: 7, key: "broken.kif", source: "broken.kif", id: "broken", error: "Invalid move: 2 １二玉(99)" };
  made.push({ ...broken, ...unsolved(broken) });
  return made;
}

const count = (text, needle) => text.split(needle).length - 1;

function page(dir, lang) {
  const path = join(dir, `report-${lang}.html`);
  writeFileSync(path, reportHtml(records(), { engine: "Karvelo test", lang }));
  return `file://${path}`;
}

/** The colours of a screenshot, and its pixels. */
function screenshot(browser, url, size) {
  const shot = join(mkdtempSync(join(tmpdir(), "karvelo-shot-")), "page.png");
  chromium(browser, url, [`--screenshot=${shot}`, `--window-size=${size}`]);
  return PNG.sync.read(readFileSync(shot));
}

test("the report draws every board, the cooks and the author's line, in Japanese and English, filters, and is not blank", (t) => {
  const browser = findChromium();
  if (!browser) {
    t.skip("no chromium: install Debian's chromium package or set KARVELO_CHROMIUM");
    return;
  }
  const dir = mkdtempSync(join(tmpdir(), "karvelo-report-"));
  const ja = page(dir, "ja");
  const dom = chromium(browser, ja, ["--dump-dom"]);
  assert.match(dom, /<html lang="ja">/);
  assert.equal(count(dom, '<article class="problem'), 7);
  assert.equal(count(dom, '<div class="board">'), 6); // the illegal diagram too
  assert.equal(count(dom, '<div class="sq'), 6 * 81);
  assert.equal(count(dom, '<span class="white">玉</span>'), 6);
  assert.match(dom, /☖後手の持駒 飛二 角二 金四 銀三 桂四 香四 歩十六/);
  assert.match(dom, /<span>▲２二銀<\/span><span>△１二玉<\/span><span>▲１三歩成<\/span>/);
  // the engine's line, the author's and the cook, each a button that puts it on the board
  assert.match(dom, /<button class="current">解（エンジン）<\/button><button>作意（ファイル）<\/button><button>余詰 1手目 ▲２二桂成 \(9手\)<\/button>/);
  assert.match(dom, /余詰（1手目）：▲２二桂成 9手、作意 ▲２二銀（3手）/);
  assert.match(dom, /set\.tsv:4 · 作者 見本 作 · 3手 · 記載 3手/);
  assert.match(dom, /<span class="unproved">手数未証明<\/span>/);
  assert.match(dom, /3手 \(手数未証明\)/);
  assert.match(dom, /不正な局面：二歩 ▲５三歩 ▲５四歩/);
  assert.match(dom, /読込エラー：Invalid move: 2 １二玉\(99\)/);
  assert.match(dom, /<p>7題を検査：完全 2、要検討 5<\/p>/);

  const en = chromium(browser, page(dir, "en"), ["--dump-dom"]);
  assert.match(en, /one\.sfen:1 · 1 ply · stated 1 ply/);
  assert.match(en, /<span class="unproved">length not proved<\/span>/);
  assert.match(en, /alternative solution at ply 1: S\*2b ▲２二銀 -&gt; 1d2b\+ ▲２二桂成 \(9 plies\), against 3 plies/);
  assert.match(en, /<button class="current">solution \(engine\)<\/button>/);

  // the filter, chosen by the link: only the sound problems are hidden
  const flagged = chromium(browser, `${ja}#flagged`, ["--dump-dom"]);
  assert.equal(count(flagged, 'style="display: none;"'), 2);
  assert.match(flagged, /<article class="problem sound"[^>]*style="display: none;"/);

  const png = screenshot(browser, ja, "1280,900");
  const colours = new Map();
  for (let i = 0; i < png.data.length; i += 4) {
    const c = png.data.readUInt32BE(i);
    colours.set(c, (colours.get(c) ?? 0) + 1);
  }
  const commonest = Math.max(...colours.values());
  assert.ok(colours.size > 50, `only ${colours.size} colours`);
  assert.ok(commonest < 0.8 * png.width * png.height, "the page is almost one colour");
});

test("every character of the report is drawn by a font of this machine, in the text's font and the board's", (t) => {
  const browser = findChromium();
  if (!browser) {
    t.skip("no chromium: install Debian's chromium package or set KARVELO_CHROMIUM");
    return;
  }
  const dir = mkdtempSync(join(tmpdir(), "karvelo-glyphs-"));
  const dom = chromium(browser, page(dir, "ja"), ["--dump-dom"]);
  const shown = dom.slice(dom.indexOf("<header>"), dom.indexOf("<noscript>")).replace(/<[^>]*>/g, "");
  const chars = [...new Set([...shown].filter((c) => c.codePointAt(0) > 0x2000))];
  assert.ok(chars.includes("玉") && chars.includes("詰") && chars.includes("▲"), chars.join(""));
  // A character no font has (a private-use one) is drawn as the empty box;
  // each character is drawn in a cell of its own, in both font stacks.
  const NONE = "\uE000";
  const CELL = 40;
  const COLUMNS = 25;
  const cells = [NONE, ...chars].flatMap((c) => [[c, FONTS.text], [c, FONTS.board]]);
  const html = `<!DOCTYPE html><html lang="ja"><meta charset="utf-8"><style>
    body { margin: 0; background: #fff; } div { display: grid; grid-template-columns: repeat(${COLUMNS}, ${CELL}px); grid-auto-rows: ${CELL}px; }
    span { font-size: 28px; line-height: ${CELL}px; text-align: center; overflow: hidden; color: #000; }</style><div>${
    cells.map(([c, font]) => `<span style='font-family: ${font}'>${c}</span>`).join("")}</div></html>`;
  const glyphs = join(dir, "glyphs.html");
  writeFileSync(glyphs, html);
  const rows = Math.ceil(cells.length / COLUMNS);
  const png = screenshot(browser, `file://${glyphs}`, `${COLUMNS * CELL},${rows * CELL + 100}`);
  const cell = (k) => {
    const x0 = (k % COLUMNS) * CELL;
    const y0 = Math.floor(k / COLUMNS) * CELL;
    let bits = "";
    for (let y = y0; y < y0 + CELL; y += 1) for (let x = x0; x < x0 + CELL; x += 1) bits += png.data[(y * png.width + x) * 4] < 128 ? "1" : "0";
    return bits;
  };
  const missing = [];
  cells.forEach(([c, font], k) => {
    if (k < 2) return;
    const bits = cell(k);
    const box = cell(k % 2);
    if (bits === box || !bits.includes("1")) missing.push(`${c} (${font === FONTS.text ? "text" : "board"})`);
  });
  assert.deepEqual(missing, [], "characters drawn as empty boxes: install fonts-noto-cjk");
});
