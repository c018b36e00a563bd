// Results as JSON Lines: one record per problem, appended as each problem
// finishes, so that an interrupted run loses nothing and can be resumed;
// shards of one collection are joined by merging their files.

import { closeSync, existsSync, openSync, readFileSync, writeSync } from "node:fs";

/** Where an item is in its input, as shown to the user: "file:12", "file#3" or "file". */
export function locate(item) {
  if (item.line) return `${item.source}:${item.line}`;
  if (item.record) return `${item.source}#${item.record}`;
  return item.source;
}

/**
 * Read the records of result files; a line that does not parse (the end of
 * an interrupted write) is skipped. Later records of a problem replace
 * earlier ones.
 * @param {string[]} paths
 * @returns {{records: object[], errors: string[]}}
 */
export function readRecords(paths) {
  const byKey = new Map();
  const errors = [];
  for (const path of paths) {
    let text;
    try {
      text = readFileSync(path, "utf8");
    } catch (err) {
      errors.push(`${path}: cannot read: ${err.message}`);
      continue;
    }
    for (const line of text.split("\n")) {
      if (!line.trim()) continue;
      let record;
      try {
        record = JSON.parse(line);
      } catch {
        continue;
      }
      if (record && typeof record.key === "string") byKey.set(record.key, record);
    }
  }
  const records = [...byKey.values()].sort((a, b) => a.index - b.index);
  return { records, errors };
}

/** Has this item already been checked, as this record says? */
export function sameProblem(record, item) {
  return record.key === item.key && (record.sfen ?? null) === (item.sfen ?? null);
}

/** A results file open for appending records one at a time. */
export class RecordWriter {
  /** @param {string} path @param {boolean} append keep the records already there */
  constructor(path, append) {
    const needsNewline = append && existsSync(path) && !/(^|\n)$/.test(readFileSync(path, "utf8"));
    this.fd = openSync(path, append ? "a" : "w");
    if (needsNewline) writeSync(this.fd, "\n");
  }

  write(record) {
    writeSync(this.fd, `${JSON.stringify(record)}\n`);
  }

  close() {
    closeSync(this.fd);
  }
}

/** "1 ply", "5 plies". */
export const plies = (n) => `${n} ${n === 1 ? "ply" : "plies"}`;

/** Names of the flags and remarks, as the summary and the report show them. */
export const FLAG_NAMES = {
  "no-mate": "no mate",
  timeout: "timeout",
  alternative: "alternative solution",
  length: "length differs",
  intended: "intended line differs",
  "pieces-left": "pieces left in hand",
  "input-error": "input error",
  "engine-error": "engine error",
  "last-move": "alternative at the last move",
  "promotion-choice": "promotion choice",
  "yozume-incomplete": "alternative search incomplete",
  "engine-message": "engine message",
};

/** Counts for the summary: verdicts, and problems per flag and per remark. */
export function tally(records) {
  const verdicts = { sound: 0, flagged: 0, "no-mate-as-stated": 0 };
  const flags = new Map();
  const remarks = new Map();
  const count = (map, list) => {
    for (const code of new Set(list.map((f) => f.code))) map.set(code, (map.get(code) ?? 0) + 1);
  };
  for (const r of records) {
    verdicts[r.verdict] += 1;
    count(flags, r.flags);
    count(remarks, r.remarks);
  }
  return { total: records.length, verdicts, flags, remarks };
}
