// The HTML report: one self-contained page (styles, script and data inline,
// nothing loaded from elsewhere) with a board diagram of every problem, its
// solution in Japanese notation to replay on the board, the author's line
// and every alternative solution to replay beside it, the verdict with its
// flags and remarks, and a filter for flagged problems. The page speaks the
// language chosen; its fonts fall back to the CJK fonts of each system.

import { Position } from "tsshogi";
import { locate, tally } from "./records.mjs";
import { replayLine } from "./shogi.mjs";
import { FLAG_NAMES, VERDICT_NAMES, WORDS, codeCounts, flagText, plies, verdictCounts } from "./texts.mjs";

/** A line to step through on the card's board: its label, moves and the positions along it. */
function boardLine(start, label, moves, movesJa) {
  const replay = replayLine(start, moves);
  return { label, moves: moves.slice(0, replay.japanese.length), movesJa: movesJa.length ? movesJa : replay.japanese, sfens: replay.sfens };
}

/** What the page needs of a record, its texts in the page's language. */
function pageData(r, lang) {
  const w = WORDS[lang];
  const start = r.sfen ? Position.newBySFEN(r.sfen) : null;
  const lines = [];
  if (start) {
    lines.push(boardLine(start, w.solution, r.moves ?? [], r.movesJa ?? []));
    if (r.intended && r.intended.join(" ") !== (r.moves ?? []).join(" ")) lines.push(boardLine(start, w.intended, r.intended, []));
    for (const group of r.alternatives ?? []) {
      for (const a of group.alts.filter((alt) => alt.moves.length)) {
        const name = { alternative: w.cook, "last-move": w.lastMove, "promotion-choice": w.promotion }[group.kind](group.ply, a.ja);
        lines.push(boardLine(start, `${name} (${plies(a.plies, lang)})`, a.moves, a.movesJa));
      }
    }
  }
  const facts = [locate(r)];
  if (r.author) facts.push(`${w.author} ${r.author}`);
  if (r.plies) facts.push(plies(r.plies, lang) + (r.lengthProved === false ? ` (${w.notProved})` : ""));
  if (r.stated !== null && r.stated !== undefined) facts.push(r.stated ? `${w.stated} ${plies(r.stated, lang)}` : w.statedNoMate);
  if (r.ms) facts.push(w.seconds(r.ms));
  return {
    index: r.index,
    id: r.id,
    title: r.title ?? "",
    facts: facts.join(" · "),
    verdict: r.verdict,
    verdictName: VERDICT_NAMES[lang][r.verdict],
    notProved: r.lengthProved === false ? w.notProved : "",
    result: r.result,
    empty: { nomate: w.noMate, timeout: w.timeout }[r.result] ?? "",
    sfen: r.sfen ?? null,
    lines,
    flags: r.flags.map((f) => ({ code: f.code, text: flagText(f, lang) })),
    remarks: r.remarks.map((f) => ({ code: f.code, text: flagText(f, lang) })),
  };
}

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

/** The page's fonts: the CJK fonts of Linux, macOS and Windows first, then the generic family. */
export const FONTS = {
  text: `"Noto Sans CJK JP", "Noto Sans JP", "Hiragino Sans", "Hiragino Kaku Gothic ProN", "Yu Gothic", "Meiryo", "IPAexGothic", "IPAGothic", "Source Han Sans JP", sans-serif`,
  board: `"Noto Serif CJK JP", "Hiragino Mincho ProN", "Yu Mincho", "IPAexMincho", "IPAMincho", "Noto Sans CJK JP", serif`,
};

const STYLE = `
body { font-family: ${FONTS.text}; margin: 0; background: #f4f1ea; color: #222; }
header { padding: 12px 20px; background: #2f3b45; color: #fff; }
header h1 { font-size: 20px; margin: 0 0 4px; }
header p { margin: 2px 0; font-size: 14px; }
header select { font-size: 14px; margin-top: 6px; }
main { display: flex; flex-wrap: wrap; gap: 14px; padding: 14px; }
.problem { background: #fff; border: 1px solid #ccc; border-left: 6px solid #3a8f4b; border-radius: 4px; padding: 10px 12px; width: 330px; }
.problem.flagged { border-left-color: #c0392b; }
.problem.no-mate-as-stated { border-left-color: #7f8c8d; }
.problem h2 { font-size: 15px; margin: 0 0 2px; }
.problem .unproved { display: inline-block; font-size: 12px; padding: 1px 6px; border-radius: 3px; color: #fff; background: #b7791f; margin-left: 6px; }
.lines { margin: 6px 0 0; }
.lines button { font-size: 12px; margin: 0 4px 4px 0; }
.lines button.current { background: #f7b267; }
.problem .where { font-size: 11px; color: #666; word-break: break-all; }
.verdict { display: inline-block; font-size: 12px; padding: 1px 6px; border-radius: 3px; color: #fff; background: #3a8f4b; margin-left: 6px; }
.flagged .verdict { background: #c0392b; }
.no-mate-as-stated .verdict { background: #7f8c8d; }
.hand { font-size: 13px; margin: 4px 0; min-height: 18px; }
.hand .turn { font-weight: bold; color: #c0392b; }
.board { display: grid; grid-template-columns: repeat(9, 32px) 16px; grid-auto-rows: 32px; width: max-content; background: #f2d29b; border: 2px solid #5a3d1e; }
.board .sq { box-sizing: border-box; border: 1px solid #b48a52; display: flex; align-items: center; justify-content: center; font-size: 19px; font-family: ${FONTS.board}; }
.board .sq.last { background: #f7b267; }
.board .rank { display: flex; align-items: center; justify-content: center; font-size: 11px; background: #f4f1ea; }
.files { display: grid; grid-template-columns: repeat(9, 32px); font-size: 11px; text-align: center; width: max-content; margin-left: 2px; }
.board .white { transform: rotate(180deg); }
.controls { margin: 6px 0 2px; }
.controls button { font-size: 13px; min-width: 30px; }
.controls .ply { font-size: 12px; margin-left: 6px; }
.solution { font-size: 13px; line-height: 1.6; max-height: 120px; overflow-y: auto; }
.solution span { cursor: pointer; margin-right: 4px; }
.solution span.current { background: #f7b267; }
ul.flags { margin: 6px 0 0; padding-left: 18px; font-size: 12px; }
ul.flags li.flag { color: #a3261b; }
ul.flags li.remark { color: #555; }
`;

/** The page's script: draws each board from an SFEN and steps through the line. */
const SCRIPT = `
const PIECES = { P: "歩", L: "香", N: "桂", S: "銀", G: "金", B: "角", R: "飛", K: "玉",
  "+P": "と", "+L": "杏", "+N": "圭", "+S": "全", "+B": "馬", "+R": "龍" };
const HAND_ORDER = "RBGSNLP";
const NUMERALS = ["", "", "二", "三", "四", "五", "六", "七", "八", "九", "十"];
const RANKS = "一二三四五六七八九";
const FILES = "９８７６５４３２１";
const numeral = (n) => (n <= 10 ? NUMERALS[n] : "十" + NUMERALS[n - 10]);
const el = (tag, cls, text) => { const e = document.createElement(tag); if (cls) e.className = cls; if (text !== undefined) e.textContent = text; return e; };

function parseSfen(sfen) {
  const [board, turn, hands] = sfen.split(" ");
  const squares = [];
  for (const row of board.split("/")) {
    const cells = [];
    for (let i = 0; i < row.length; i += 1) {
      let c = row[i];
      if (/[1-9]/.test(c)) { for (let k = 0; k < Number(c); k += 1) cells.push(null); continue; }
      let promoted = "";
      if (c === "+") { promoted = "+"; i += 1; c = row[i]; }
      cells.push({ kind: promoted + c.toUpperCase(), white: c === c.toLowerCase() });
    }
    squares.push(cells);
  }
  const hand = { b: {}, w: {} };
  for (const [, n, c] of (hands === "-" ? "" : hands).matchAll(/(\\d*)([A-Za-z])/g)) {
    hand[c === c.toUpperCase() ? "b" : "w"][c.toUpperCase()] = Number(n || 1);
  }
  return { squares, turn, hand };
}

function handText(hand) {
  const parts = [...HAND_ORDER].filter((k) => hand[k]).map((k) => PIECES[k] + (hand[k] > 1 ? numeral(hand[k]) : ""));
  return parts.length ? parts.join(" ") : WORDS.none;
}

function drawPosition(view, sfen, lastMove) {
  const p = parseSfen(sfen);
  view.board.replaceChildren();
  const to = lastMove ? [9 - Number(lastMove[2]), lastMove.charCodeAt(3) - 97] : null;
  p.squares.forEach((cells, row) => {
    cells.forEach((cell, col) => {
      const sq = el("div", "sq" + (to && to[0] === col && to[1] === row ? " last" : ""));
      if (cell) sq.append(el("span", cell.white ? "white" : "black", PIECES[cell.kind]));
      view.board.append(sq);
    });
    view.board.append(el("div", "rank", RANKS[row]));
  });
  const mark = (side) => (p.turn === side ? WORDS.turn + " " : "");
  view.white.replaceChildren(el("span", "turn", mark("w")), WORDS.whiteHand + " " + handText(p.hand.w));
  view.black.replaceChildren(el("span", "turn", mark("b")), WORDS.blackHand + " " + handText(p.hand.b));
}

function problemCard(d) {
  const card = el("article", "problem " + d.verdict);
  card.dataset.flags = d.flags.map((f) => f.code).join(" ");
  const h = el("h2", null, "#" + d.index + " " + d.id + (d.title ? " " + d.title : ""));
  h.append(el("span", "verdict", d.verdictName));
  if (d.notProved) h.append(el("span", "unproved", d.notProved));
  card.append(h, el("div", "where", d.facts));
  const view = { white: el("div", "hand"), board: el("div", "board"), black: el("div", "hand") };
  const files = el("div", "files");
  for (const f of FILES) files.append(el("span", null, f));
  if (d.sfen) card.append(view.white, files, view.board, view.black);
  const stepped = d.lines.filter((l) => l.moves.length);
  let line = stepped[0];
  let ply = 0;
  let spans = [];
  const counter = el("span", "ply");
  const solution = el("div", "solution");
  const go = (k) => {
    ply = Math.max(0, Math.min(line.sfens.length - 1, k));
    drawPosition(view, line.sfens[ply], ply ? line.moves[ply - 1] : null);
    spans.forEach((s, i) => s.classList.toggle("current", i === ply - 1));
    counter.textContent = ply + " / " + (line.sfens.length - 1);
  };
  const choose = (l, button) => {
    line = l;
    spans = l.movesJa.map((text, k) => { const s = el("span", null, text); s.onclick = () => go(k + 1); return s; });
    solution.replaceChildren(...spans);
    for (const b of card.querySelectorAll(".lines button")) b.classList.toggle("current", b === button);
    go(0);
  };
  if (stepped.length) {
    if (stepped.length > 1) {
      const tabs = el("div", "lines");
      for (const l of stepped) {
        const b = el("button", null, l.label);
        b.onclick = () => choose(l, b);
        tabs.append(b);
      }
      card.append(tabs);
    }
    const controls = el("div", "controls");
    for (const [label, step] of [["«", () => 0], ["‹", () => ply - 1], ["›", () => ply + 1], ["»", () => line.sfens.length]]) {
      const b = el("button", null, label);
      b.onclick = () => go(step());
      controls.append(b);
    }
    controls.append(counter);
    card.append(controls, solution);
  } else if (d.empty) {
    card.append(el("div", "solution", d.empty));
  }
  const list = el("ul", "flags");
  for (const f of d.flags) list.append(el("li", "flag", f.text));
  for (const f of d.remarks) list.append(el("li", "remark", f.text));
  if (list.children.length) card.append(list);
  if (stepped.length) choose(stepped[0], card.querySelector(".lines button"));
  else if (d.sfen) drawPosition(view, d.sfen, null);
  return card;
}

const { words: WORDS, problems: data } = JSON.parse(document.getElementById("data").textContent);
const main = document.getElementById("problems");
main.append(...data.map(problemCard));
const filter = document.getElementById("filter");
const applyFilter = () => {
  const v = filter.value;
  for (const card of main.children) {
    const show = v === "all" || (v === "flagged" ? card.classList.contains("flagged") : card.dataset.flags.split(" ").includes(v));
    card.style.display = show ? "" : "none";
  }
};
filter.onchange = applyFilter;
// a link to report.html#flagged (or #timeout, ...) opens the page filtered
const wanted = decodeURIComponent(location.hash.slice(1));
if ([...filter.options].some((o) => o.value === wanted)) {
  filter.value = wanted;
  applyFilter();
}
`;

/**
 * The whole page for a set of records.
 * @param {object[]} records
 * @param {{engine?: string, generated?: string, lang?: string, missing?: string|null}} info
 */
export function reportHtml(records, info = {}) {
  const lang = info.lang ?? "ja";
  const w = WORDS[lang];
  const t = tally(records);
  const words = { turn: w.turn, none: w.none, blackHand: w.blackHand, whiteHand: w.whiteHand };
  const data = JSON.stringify({ words, problems: records.map((r) => pageData(r, lang)) })
    .replace(/</g, "\\u003c").replace(/\u2028/g, "\\u2028").replace(/\u2029/g, "\\u2029");
  const options = [["all", w.all], ["flagged", w.flaggedOnly], ...[...t.flags.keys()].map((c) => [c, FLAG_NAMES[lang][c]])]
    .map(([v, label]) => `<option value="${v}">${escapeHtml(label)}</option>`).join("");
  const summary = `${w.checked(t.total)}${lang === "ja" ? "：" : ": "}${verdictCounts(t.verdicts, lang)}`;
  const paragraph = (text) => (text ? `<p>${escapeHtml(text)}</p>` : "");
  return `<!DOCTYPE html>
<html lang="${lang}">
<head>
<meta charset="utf-8">
<title>${escapeHtml(w.title)}</title>
<style>${STYLE}</style>
</head>
<body>
<header>
<h1>${escapeHtml(w.title)}</h1>
${paragraph(summary)}
${paragraph(info.missing)}
${t.flags.size ? paragraph(`${w.flags}: ${codeCounts(t.flags, lang)}`) : ""}
${t.remarks.size ? paragraph(`${w.remarks}: ${codeCounts(t.remarks, lang)}`) : ""}
${paragraph([info.engine, info.generated].filter(Boolean).join(" · "))}
<select id="filter">${options}</select>
</header>
<main id="problems"></main>
<noscript><p>${escapeHtml(w.script)}</p></noscript>
<script id="data" type="application/json">${data}</script>
<script>${SCRIPT}</script>
</body>
</html>
`;
}
