// What the checker writes on the terminal: a progress bar (or one log line
// per problem when the output is not a terminal), the summary with a table
// of every problem that has a flag or a remark, and the solution of a
// single position, in the language chosen.

import { locate, tally } from "./records.mjs";
import { FLAG_NAMES, VERDICT_NAMES, WORDS, codeCounts, flagText, plies, verdictCounts } from "./texts.mjs";

const BAR_WIDTH = 30;

function clock(ms) {
  const s = Math.round(ms / 1000);
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const mmss = `${String(m).padStart(h ? 2 : 1, "0")}:${String(s % 60).padStart(2, "0")}`;
  return h ? `${h}:${mmss}` : mmss;
}

/** The verdict of a record in a few words. */
export function verdictText(r, lang) {
  const name = VERDICT_NAMES[lang][r.verdict];
  if (r.verdict !== "flagged") return name;
  return `${name}: ${[...new Set(r.flags.map((f) => FLAG_NAMES[lang][f.code]))].join(lang === "ja" ? "、" : ", ")}`;
}

/** Progress of a run on a stream: a bar redrawn in place on a terminal, else a line per problem. */
export class Progress {
  constructor(total, stream, lang, now = Date.now) {
    this.total = total;
    this.stream = stream;
    this.lang = lang;
    this.tty = Boolean(stream.isTTY);
    this.now = now;
    this.start = now();
    this.done = 0;
    this.flagged = 0;
    if (this.tty && total) {
      this.draw();
      // the clock goes on while long problems are being solved
      this.timer = setInterval(() => this.draw(), 1000);
      this.timer.unref();
    }
  }

  /** One more problem finished. */
  add(record) {
    this.done += 1;
    if (record.verdict === "flagged") this.flagged += 1;
    const time = record.ms ? ` ${WORDS[this.lang].seconds(record.ms)}` : "";
    const length = record.plies ? ` (${plies(record.plies, this.lang)})` : "";
    const line = `[${this.done}/${this.total}] ${record.id} ${verdictText(record, this.lang)}${length}${time}`;
    if (!this.tty) {
      this.stream.write(`${line}\n`);
      return;
    }
    if (record.verdict === "flagged") this.stream.write(`\r\x1b[K${line}\n`);
    this.draw();
  }

  draw() {
    const elapsed = this.now() - this.start;
    const filled = this.total ? Math.round((BAR_WIDTH * this.done) / this.total) : BAR_WIDTH;
    const left = this.done ? clock((elapsed / this.done) * (this.total - this.done)) : "?";
    this.stream.write(`\r\x1b[K[${"#".repeat(filled)}${"-".repeat(BAR_WIDTH - filled)}] ${this.done}/${this.total}`
      + `  flagged ${this.flagged}  elapsed ${clock(elapsed)}  left ${left}`);
  }

  finish() {
    clearInterval(this.timer);
    if (this.tty && this.total) this.stream.write("\n");
  }
}

/** Columns a text takes on a terminal: two for each wide (CJK, full-width) character. */
export function displayWidth(text) {
  let width = 0;
  for (const c of String(text)) {
    const p = c.codePointAt(0);
    const wide = (p >= 0x1100 && p <= 0x115f) || (p >= 0x2e80 && p <= 0xa4cf) || (p >= 0xac00 && p <= 0xd7a3)
      || (p >= 0xf900 && p <= 0xfaff) || (p >= 0xfe30 && p <= 0xfe4f) || (p >= 0xff00 && p <= 0xff60) || (p >= 0xffe0 && p <= 0xffe6);
    width += wide ? 2 : 1;
  }
  return width;
}

/** Lay out rows of cells in columns; the last column is not padded. */
function table(rows) {
  const widths = rows[0].map((_, c) => Math.max(...rows.map((r) => displayWidth(r[c]))));
  const pad = (cell, w) => `${cell}${" ".repeat(w - displayWidth(cell))}`;
  return rows.map((r) => r.map((cell, c) => (c === r.length - 1 ? String(cell) : pad(String(cell), widths[c]))).join("  ").trimEnd());
}

/**
 * The summary: the counts, then a table of every problem with a flag or a
 * remark, each flag and remark in words. `missing` says what a merge lacks.
 */
export function summaryText(records, engineName, lang, missing = null) {
  const w = WORDS[lang];
  const t = tally(records);
  const lines = [];
  const total = records.find((r) => r.total)?.total;
  lines.push(`${w.checked(t.total, engineName)}${missing && total ? w.incomplete(t.total, total) : ""}${lang === "ja" ? "：" : ": "}`
    + verdictCounts(t.verdicts, lang));
  if (missing) lines.push(missing);
  if (t.flags.size) lines.push(`${w.flags}: ${codeCounts(t.flags, lang)}`);
  if (t.remarks.size) lines.push(`${w.remarks}: ${codeCounts(t.remarks, lang)}`);
  const shown = records.filter((r) => r.flags.length || r.remarks.length);
  if (shown.length) {
    lines.push("");
    const rows = [w.columns];
    for (const r of shown) {
      const [first, ...more] = [...r.flags.map((f) => flagText(f, lang)), ...r.remarks.map((f) => `${w.remark}: ${flagText(f, lang)}`)];
      const length = r.plies ? `${r.plies}${r.lengthProved === false ? "?" : ""}` : "-";
      rows.push([r.index, r.id, locate(r), length, r.stated ?? "-", r.ms ? w.seconds(r.ms) : "-", first]);
      for (const text of more) rows.push(["", "", "", "", "", "", text]);
    }
    lines.push(...table(rows));
  }
  return `${lines.join("\n")}\n`;
}

/** A single problem in full: the position, the solution in Japanese notation, every alternative's line, every flag and remark. */
export function solutionText(r, lang) {
  const w = WORDS[lang];
  const lines = [`${r.sfen ?? r.source}`];
  if (r.result === "mate") {
    lines.push(`${w.mateIn(r.plies)}${r.lengthProved === false ? ` (${w.notProved})` : ""}: ${r.movesJa.join(" ")}`, `USI: ${r.moves.join(" ")}`);
  } else if (r.result === "nomate") lines.push(w.noMate);
  lines.push(verdictText(r, lang));
  for (const f of r.flags) lines.push(`  ${flagText(f, lang)}`);
  for (const f of r.remarks) lines.push(`  ${w.remark}: ${flagText(f, lang)}`);
  for (const group of r.alternatives ?? []) {
    for (const a of group.alts) if (a.movesJa.length) lines.push(`    ${plies(a.plies, lang)}: ${a.movesJa.join(" ")}`);
  }
  return `${lines.join("\n")}\n`;
}
