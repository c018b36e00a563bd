// The HTML report: one self-contained page (styles, script and data inline,
// nothing loaded from elsewhere) with a board diagram of every problem, its
// solution in Japanese notation to replay on the board, the verdict with its
// flags and remarks, and a filter for flagged problems.

import { Position } from "tsshogi";
import { FLAG_NAMES, locate, tally } from "./records.mjs";
import { replayLine } from "./shogi.mjs";

/** What the page needs of a record; `sfens` are the positions along the engine's line. */
function pageData(r) {
  const start = r.sfen ? Position.newBySFEN(r.sfen) : null;
  const sfens = start ? replayLine(start, r.moves ?? []).sfens : [];
  return {
    index: r.index,
    id: r.id,
    title: r.title ?? "",
    where: locate(r),
    verdict: r.verdict,
    result: r.result,
    plies: r.plies,
    stated: r.stated ?? null,
    ms: r.ms ?? null,
    moves: r.moves ?? [],
    movesJa: r.movesJa ?? [],
    sfens,
    flags: r.flags,
    remarks: r.remarks,
  };
}

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

const STYLE = `
body { font-family: "Noto Sans CJK JP", "Hiragino Sans", "Yu Gothic", "IPAGothic", sans-serif; margin: 0; background: #f4f1ea; color: #222; }
header { padding: 12px 20px; background: #2f3b45; color: #fff; }
header h1 { font-size: 20px; margin: 0 0 4px; }
header p { margin: 2px 0; font-size: 14px; }
header select { font-size: 14px; margin-top: 6px; }
main { display: flex; flex-wrap: wrap; gap: 14px; padding: 14px; }
.problem { background: #fff; border: 1px solid #ccc; border-left: 6px solid #3a8f4b; border-radius: 4px; padding: 10px 12px; width: 330px; }
.problem.flagged { border-left-color: #c0392b; }
.problem.no-mate-as-stated { border-left-color: #7f8c8d; }
.problem h2 { font-size: 15px; margin: 0 0 2px; }
.problem .where { font-size: 11px; color: #666; word-break: break-all; }
.verdict { display: inline-block; font-size: 12px; padding: 1px 6px; border-radius: 3px; color: #fff; background: #3a8f4b; margin-left: 6px; }
.flagged .verdict { background: #c0392b; }
.no-mate-as-stated .verdict { background: #7f8c8d; }
.hand { font-size: 13px; margin: 4px 0; min-height: 18px; }
.hand .turn { font-weight: bold; color: #c0392b; }
.board { display: grid; grid-template-columns: repeat(9, 32px) 16px; grid-auto-rows: 32px; width: max-content; background: #f2d29b; border: 2px solid #5a3d1e; }
.board .sq { box-sizing: border-box; border: 1px solid #b48a52; display: flex; align-items: center; justify-content: center; font-size: 19px; font-family: serif; }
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
  return parts.length ? parts.join(" ") : "なし";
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
  const mark = (side) => (p.turn === side ? "手番 " : "");
  view.white.replaceChildren(el("span", "turn", mark("w")), "☖後手の持駒 " + handText(p.hand.w));
  view.black.replaceChildren(el("span", "turn", mark("b")), "☗先手の持駒 " + handText(p.hand.b));
}

function problemCard(d) {
  const card = el("article", "problem " + d.verdict);
  card.dataset.flags = d.flags.map((f) => f.code).join(" ");
  const h = el("h2", null, "#" + d.index + " " + d.id + (d.title ? " " + d.title : ""));
  h.append(el("span", "verdict", d.verdict === "sound" ? "sound" : d.verdict === "flagged" ? "flagged" : "no mate, as stated"));
  const facts = [d.where];
  if (d.plies) facts.push(d.plies + " plies");
  if (d.stated !== null) facts.push("stated " + (d.stated || "no mate"));
  if (d.ms) facts.push((d.ms / 1000).toFixed(1) + " s");
  card.append(h, el("div", "where", facts.join(" · ")));
  const view = { white: el("div", "hand"), board: el("div", "board"), black: el("div", "hand") };
  const files = el("div", "files");
  for (const f of FILES) files.append(el("span", null, f));
  if (d.sfens.length) card.append(view.white, files, view.board, view.black);
  let ply = 0;
  const spans = d.movesJa.map((text, k) => { const s = el("span", null, text); s.onclick = () => go(k + 1); return s; });
  const counter = el("span", "ply");
  const go = (k) => {
    ply = Math.max(0, Math.min(d.sfens.length - 1, k));
    drawPosition(view, d.sfens[ply] || d.sfens[0], ply ? d.moves[ply - 1] : null);
    spans.forEach((s, i) => s.classList.toggle("current", i === ply - 1));
    counter.textContent = ply + " / " + (d.sfens.length - 1);
  };
  if (d.sfens.length > 1) {
    const controls = el("div", "controls");
    for (const [label, step] of [["«", () => 0], ["‹", () => ply - 1], ["›", () => ply + 1], ["»", () => d.sfens.length]]) {
      const b = el("button", null, label);
      b.onclick = () => go(step());
      controls.append(b);
    }
    controls.append(counter);
    const solution = el("div", "solution");
    solution.append(...spans);
    card.append(controls, solution);
  } else if (d.result !== "mate") {
    card.append(el("div", "solution", { nomate: "no mate (不詰)", timeout: "timeout" }[d.result] || ""));
  }
  const list = el("ul", "flags");
  for (const f of d.flags) list.append(el("li", "flag", f.text));
  for (const f of d.remarks) list.append(el("li", "remark", f.text));
  if (list.children.length) card.append(list);
  if (d.sfens.length) go(0);
  return card;
}

const data = JSON.parse(document.getElementById("data").textContent);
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
 * @param {{engine?: string, generated?: string}} info
 */
export function reportHtml(records, info = {}) {
  const t = tally(records);
  const data = JSON.stringify(records.map(pageData)).replace(/</g, "\\u003c").replace(/\u2028/g, "\\u2028").replace(/\u2029/g, "\\u2029");
  const counts = [...t.flags].map(([code, n]) => `${FLAG_NAMES[code]} ${n}`).join(", ");
  const options = [["all", "all problems"], ["flagged", "flagged only"], ...[...t.flags.keys()].map((c) => [c, FLAG_NAMES[c]])]
    .map(([v, label]) => `<option value="${v}">${escapeHtml(label)}</option>`).join("");
  const summary = `${t.total} problems: ${t.verdicts.sound} sound, ${t.verdicts.flagged} flagged`
    + (t.verdicts["no-mate-as-stated"] ? `, ${t.verdicts["no-mate-as-stated"]} without a mate as stated` : "");
  return `<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="utf-8">
<title>karvelo-check report</title>
<style>${STYLE}</style>
</head>
<body>
<header>
<h1>karvelo-check report</h1>
<p>${escapeHtml(summary)}</p>
${counts ? `<p>flags: ${escapeHtml(counts)}</p>` : ""}
${info.engine || info.generated ? `<p>${escapeHtml([info.engine, info.generated].filter(Boolean).join(" · "))}</p>` : ""}
<select id="filter">${options}</select>
</header>
<main id="problems"></main>
<noscript><p>The boards and solutions are drawn by the page's script.</p></noscript>
<script id="data" type="application/json">${data}</script>
<script>${SCRIPT}</script>
</body>
</html>
`;
}
