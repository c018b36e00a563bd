// Results as JSON Lines: one record per problem, appended as each problem
// finishes, so that an interrupted run loses nothing and can be resumed;
// shards of one collection are joined by merging their files.

import { closeSync, existsSync, openSync, readFileSync, writeSync } from "node:fs";

/** Where an item is in its input, as shown to the user: "file:12", "file#3", "file#3:40" or "file". */
export function locate(item) {
  return `${item.source}${item.record ? `#${item.record}` : ""}${item.line ? `:${item.line}` : ""}`;
}

/** Does a parsed line hold the fields every record has? */
const isRecord = (r) => Boolean(r) && typeof r.key === "string" && Number.isInteger(r.index) && typeof r.verdict === "string"
  && Array.isArray(r.flags) && Array.isArray(r.remarks);

/**
 * Read the records of result files. Later records of a problem replace
 * earlier ones. Every line that is not a record is an error that names its
 * file and line (the last line of a file cut off while it was written
 * among them), and so is a file without records.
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
      errors.push(`${path}: cannot read: ${err.code === "ENOENT" ? "no such file" : err.message}`);
      continue;
    }
    const lines = text.split("\n");
    let found = 0;
    for (const [i, line] of lines.entries()) {
      if (!line.trim()) continue;
      let record = null;
      try {
        record = JSON.parse(line);
      } catch {
        // reported below
      }
      if (isRecord(record)) {
        byKey.set(record.key, record);
        found += 1;
      } else {
        const cut = i === lines.length - 1 ? " (cut off while it was written)" : "";
        errors.push(`${path}:${i + 1}: not a record of karvelo-check${cut}`);
      }
    }
    if (!found) errors.push(`${path}: no records`);
  }
  const records = [...byKey.values()].sort((a, b) => a.index - b.index);
  return { records, errors };
}

/**
 * What is missing from records that should cover a whole input: the
 * problems without a record, by shard when the records came from shards.
 * @returns {string|null}
 */
export function missingRecords(records) {
  const totals = [...new Set(records.map((r) => r.total).filter(Boolean))];
  if (totals.length > 1) return `the records come from different inputs (of ${totals.join(" and ")} problems)`;
  if (!totals.length) return null;
  const have = new Set(records.map((r) => r.index));
  const missing = [];
  for (let i = 1; i <= totals[0]; i += 1) if (!have.has(i)) missing.push(i);
  if (!missing.length) return null;
  const n = records.find((r) => r.shard)?.shard.n;
  const shards = n ? [...new Set(missing.map((i) => ((i - 1) % n) + 1))].map((k) => `${k}/${n}`) : [];
  const which = shards.length ? ` (shard ${shards.join(", ")})` : `: problems ${missing.slice(0, 10).join(", ")}${missing.length > 10 ? ", ..." : ""}`;
  return `${missing.length} of ${totals[0]} problems have no record${which}`;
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
