// The report page, rendered by headless Chromium: every problem with a
// position has its board drawn with its pieces and hands, the filter hides
// the sound problems, and the page as a picture is not blank.

import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { PNG } from "pngjs";
import { reportHtml } from "../lib/report.mjs";
import { judge } from "../lib/verdict.mjs";
import { chromium, findChromium } from "./chromium.mjs";

const OPTIONS = { time: 60, yozume: true, yozumeTime: 30 };
const answer = (fields) => ({ kind: "mate", moves: [], alternatives: [], messages: [], yozumeMs: 100, ms: 120, nodes: 1, ...fields });

/** Three problems with a position (sound, no mate, an alternative solution) and an input error. */
function records() {
  const problems = [
    ["sound", "8k/5BG2/9/7G1/9/9/9/9/9 b 2rb2g4s4n4l18p 1", answer({ moves: ["4b3c+", "1a1b", "3b2b"] })],
    ["nomate", "4k4/9/9/9/9/9/9/9/9 b 2r2b4g4s4n4l18p 1", answer({ kind: "nomate" })],
    ["alternative", "4+B2k1/9/9/7BN/9/9/9/9/9 b S2r4g3s3n4l18p 1",
      answer({ moves: ["S*2b", "2a3b", "2d3c+"], alternatives: [{ ply: 1, ref: "S*2b", alt: "S*3b", engineText: "" }] })],
  ];
  const made = problems.map(([id, sfen, given], k) => {
    const item = { index: k + 1, key: `set.tsv:${k + 2}`, source: "set.tsv", line: k + 2, id, sfen, stated: 3 };
    return { ...item, ...judge(item, given, OPTIONS), ms: given.ms };
  });
  made.push({ index: 4, key: "broken.kif", source: "broken.kif", id: "broken", result: "input-error", verdict: "flagged",
    moves: [], movesJa: [], alternatives: [], flags: [{ code: "input-error", text: "input error: Invalid move" }], remarks: [] });
  return made;
}

const count = (text, needle) => text.split(needle).length - 1;

test("the report draws every board, its pieces and hands, filters, and is not blank", (t) => {
  const browser = findChromium();
  if (!browser) {
    t.skip("no chromium: install Debian's chromium package or set KARVELO_CHROMIUM");
    return;
  }
  const dir = mkdtempSync(join(tmpdir(), "karvelo-report-"));
  const page = join(dir, "report.html");
  writeFileSync(page, reportHtml(records(), { engine: "Karvelo test" }));

  const dom = chromium(browser, `file://${page}`, ["--dump-dom"]);
  assert.equal(count(dom, '<article class="problem'), 4);
  assert.equal(count(dom, '<div class="board">'), 3);
  assert.equal(count(dom, '<div class="sq'), 3 * 81);
  assert.equal(count(dom, '<span class="white">玉</span>'), 3);
  assert.equal(count(dom, '<span class="black">金</span>'), 2); // the golds of the first problem
  assert.match(dom, /☖後手の持駒 飛二 角 金二 銀四 桂四 香四 歩十八/);
  assert.match(dom, /▲３三角成<\/span><span>△１二玉<\/span><span>▲２二金/);
  assert.match(dom, /alternative solution at ply 1: S\*2b ▲２二銀 -&gt; S\*3b ▲３二銀/);
  assert.match(dom, /input error: Invalid move/);

  // the filter, chosen by the link: only the sound problem is hidden
  const flagged = chromium(browser, `file://${page}#flagged`, ["--dump-dom"]);
  assert.equal(count(flagged, 'style="display: none;"'), 1);
  assert.match(flagged, /<article class="problem sound"[^>]*style="display: none;"/);

  const shot = join(dir, "report.png");
  chromium(browser, `file://${page}`, [`--screenshot=${shot}`, "--window-size=1280,900"]);
  const png = PNG.sync.read(readFileSync(shot));
  const colours = new Map();
  for (let i = 0; i < png.data.length; i += 4) {
    const c = png.data.readUInt32BE(i);
    colours.set(c, (colours.get(c) ?? 0) + 1);
  }
  const pixels = png.width * png.height;
  const commonest = Math.max(...colours.values());
  assert.ok(colours.size > 50, `only ${colours.size} colours`);
  assert.ok(commonest < 0.8 * pixels, "the page is almost one colour");
});
