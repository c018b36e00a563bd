// What the checker writes on the terminal: a progress bar (or one log line
// per problem when the output is not a terminal), the summary, and the
// solution of a single position.

import { FLAG_NAMES, locate, plies, tally } from "./records.mjs";

const BAR_WIDTH = 30;

function clock(ms) {
  const s = Math.round(ms / 1000);
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const mmss = `${String(m).padStart(h ? 2 : 1, "0")}:${String(s % 60).padStart(2, "0")}`;
  return h ? `${h}:${mmss}` : mmss;
}

/** The verdict of a record in a few words. */
export function verdictText(r) {
  if (r.verdict === "sound") return "sound";
  if (r.verdict === "no-mate-as-stated") return "no mate, as stated";
  return `flagged: ${[...new Set(r.flags.map((f) => FLAG_NAMES[f.code]))].join(", ")}`;
}

/** Progress of a run on a stream: a bar redrawn in place on a terminal, else a line per problem. */
export class Progress {
  constructor(total, stream, now = Date.now) {
    this.total = total;
    this.stream = stream;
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
    const time = record.ms ? ` ${(record.ms / 1000).toFixed(1)} s` : "";
    const line = `[${this.done}/${this.total}] ${record.id} ${verdictText(record)}${record.plies ? ` (${plies(record.plies)})` : ""}${time}`;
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

/** Lay out rows of cells in columns; the last column is not padded. */
function table(rows) {
  const widths = rows[0].map((_, c) => Math.max(...rows.map((r) => String(r[c]).length)));
  return rows.map((r) => r.map((cell, c) => (c === r.length - 1 ? String(cell) : String(cell).padEnd(widths[c]))).join("  ").trimEnd());
}

/** The summary: the counts, then a table of every problem that is not sound with what was found. */
export function summaryText(records, engineName) {
  const t = tally(records);
  const lines = [];
  lines.push(`${t.total} problem${t.total === 1 ? "" : "s"} checked${engineName ? ` with ${engineName}` : ""}:`
    + ` ${t.verdicts.sound} sound, ${t.verdicts.flagged} flagged`
    + (t.verdicts["no-mate-as-stated"] ? `, ${t.verdicts["no-mate-as-stated"]} without a mate as stated` : ""));
  const counts = (map) => [...map].map(([code, n]) => `${FLAG_NAMES[code]} ${n}`).join(", ");
  if (t.flags.size) lines.push(`flags: ${counts(t.flags)}`);
  if (t.remarks.size) lines.push(`remarks: ${counts(t.remarks)}`);
  const flagged = records.filter((r) => r.verdict === "flagged");
  if (flagged.length) {
    lines.push("");
    const rows = [["#", "problem", "where", "plies", "stated", "time", "flags"]];
    for (const r of flagged) {
      const [first, ...more] = r.flags.map((f) => f.text);
      rows.push([r.index, r.id, locate(r), r.plies ?? "-", r.stated ?? "-", r.ms ? `${(r.ms / 1000).toFixed(1)}s` : "-", first]);
      for (const text of more) rows.push(["", "", "", "", "", "", text]);
    }
    lines.push(...table(rows));
  }
  return `${lines.join("\n")}\n`;
}

/** A single problem in full: the position, the solution in Japanese notation, and every flag and remark. */
export function solutionText(r) {
  const lines = [`${r.sfen ?? r.source}`];
  if (r.result === "mate") lines.push(`mate in ${r.plies}: ${r.movesJa.join(" ")}`, `USI: ${r.moves.join(" ")}`);
  else if (r.result === "nomate") lines.push("no mate (不詰)");
  lines.push(verdictText(r));
  for (const f of r.flags) lines.push(`  ${f.text}`);
  for (const f of r.remarks) lines.push(`  remark: ${f.text}`);
  return `${lines.join("\n")}\n`;
}
