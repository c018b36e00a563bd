// Reading problem collections: KIF, KI2, CSA, text files of SFEN or
// `position` lines, the project's TSV problem files, folders of any of
// them, and positions given on the command line. Every problem and every
// input error becomes one item, in the order of the input.

import { readFileSync, readdirSync, statSync } from "node:fs";
import { basename, extname, join } from "node:path";
import {
  Color,
  RecordFormatType,
  RecordMetadataKey,
  detectRecordFormat,
  importCSA,
  importKI2,
  importKIF,
} from "tsshogi";
import { giveRemainingPieces, mainLine, problemSfen, readUsiPosition, replayLine } from "./shogi.mjs";

/**
 * One problem, or one input error (then `error` is set and nothing else is known).
 * @typedef {{source: string, line?: number, record?: number, id: string, title?: string,
 *   sfen?: string, stated?: number|null, intended?: string[]|null, error?: string}} Item
 */

const FORMAT_BY_EXTENSION = {
  ".kif": "kif",
  ".kifu": "kif",
  ".ki2": "ki2",
  ".ki2u": "ki2",
  ".csa": "csa",
  ".tsv": "tsv",
  ".sfen": "sfen",
  ".usi": "sfen",
  ".txt": "sfen",
};

/** The hand line of a diagram that gives a side every piece not placed elsewhere. */
const REMAINING_HAND = /^((?:先|下|後|上)手の持駒[：:])[ \u3000]*残り(?:全部|すべて|全て)[ \u3000]*$/;

const naturalOrder = new Intl.Collator("en", { numeric: true }).compare;

/** Text of a file: UTF-8 (with or without a byte-order mark) when it is valid UTF-8, else Shift_JIS. */
export function decodeText(bytes) {
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    try {
      return new TextDecoder("shift_jis", { fatal: true }).decode(bytes);
    } catch {
      return null;
    }
  }
}

/** Does a command-line argument that is not a file look like a position? */
function looksLikePosition(arg) {
  return /^(position\s|sfen\s|startpos\b)/.test(arg) || /^[1-9+a-zA-Z/]+\s+[bw]\b/.test(arg);
}

/**
 * Read every argument: files, folders (every problem file in them, in natural
 * name order) and positions.
 * @param {string[]} args
 * @returns {Item[]}
 */
export function readInputs(args) {
  const items = [];
  let positions = 0;
  for (const arg of args) {
    let stat = null;
    try {
      stat = statSync(arg);
    } catch (err) {
      if (looksLikePosition(arg)) {
        positions += 1;
        items.push(positionItem(arg, "command line", { record: positions }, `position-${positions}`));
      } else {
        items.push({ source: arg, id: basename(arg), error: `cannot read: ${err.code === "ENOENT" ? "no such file" : err.message}` });
      }
      continue;
    }
    if (stat.isDirectory()) items.push(...readFolder(arg));
    else items.push(...readFile(arg));
  }
  return items;
}

function readFolder(dir) {
  const files = [];
  const walk = (d) => {
    for (const entry of readdirSync(d, { withFileTypes: true }).sort((a, b) => naturalOrder(a.name, b.name))) {
      const path = join(d, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (extname(entry.name).toLowerCase() in FORMAT_BY_EXTENSION) files.push(path);
    }
  };
  try {
    walk(dir);
  } catch (err) {
    return [{ source: dir, id: basename(dir), error: `cannot read: ${err.message}` }];
  }
  if (!files.length) return [{ source: dir, id: basename(dir), error: "no problem files in this folder" }];
  return files.flatMap(readFile);
}

/** The format of a file: by its extension, else by its content. */
function formatOf(path, text) {
  const byName = FORMAT_BY_EXTENSION[extname(path).toLowerCase()];
  if (byName) return byName;
  const first = text.split(/\r?\n/).find((l) => l.trim() !== "") ?? "";
  if (first.split("\t").includes("sfen")) return "tsv";
  switch (detectRecordFormat(text)) {
    case RecordFormatType.KIF: return "kif";
    case RecordFormatType.KI2: return "ki2";
    case RecordFormatType.CSA: return "csa";
    default: return "sfen";
  }
}

/**
 * @param {string} path
 * @returns {Item[]}
 */
export function readFile(path) {
  const id = basename(path, extname(path));
  let bytes;
  try {
    bytes = readFileSync(path);
  } catch (err) {
    return [{ source: path, id, error: `cannot read: ${err.message}` }];
  }
  const text = decodeText(bytes);
  if (text === null) return [{ source: path, id, error: "neither UTF-8 nor Shift_JIS text" }];
  const body = text.replace(/^\uFEFF/, "");
  const format = formatOf(path, body);
  switch (format) {
    case "tsv": return readTsv(path, body);
    case "sfen": return readSfenLines(path, body);
    case "csa": return readCsa(path, id, body);
    default: return [readKakinoki(path, id, body, format)];
  }
}

/** A problem from USI position text, with what the file states about it. */
function positionItem(text, source, where, id, stated = null, solution = null) {
  const got = readUsiPosition(text);
  if ("error" in got) return { source, ...where, id, error: got.error };
  return problemItem({ source, ...where, id, stated }, got.position, solution);
}

/**
 * Finish a problem item: its SFEN, and its intended line checked against
 * the board rules (an illegal intended move is an input error).
 */
function problemItem(base, position, intended) {
  if (intended && intended.length) {
    const replay = replayLine(position, intended);
    if (replay.fault) {
      return { ...base, error: `intended line, move ${replay.fault.ply}: ${replay.fault.reason}` };
    }
  }
  return { ...base, sfen: problemSfen(position), intended: intended && intended.length ? intended : null };
}

/** The project's problem files: a header with id, sfen and expected_plies (0 = no mate); solution is optional. */
function readTsv(path, text) {
  const lines = text.split(/\r?\n/);
  const items = [];
  let header = null;
  for (const [i, raw] of lines.entries()) {
    if (raw.trim() === "" || raw.startsWith("#")) continue;
    const fields = raw.split("\t").map((f) => f.trim());
    const where = { line: i + 1 };
    if (!header) {
      header = fields;
      const missing = ["id", "sfen", "expected_plies"].filter((c) => !header.includes(c));
      if (missing.length) return [{ source: path, ...where, id: basename(path), error: `header has no column ${missing.join(", ")}` }];
      continue;
    }
    const at = (col) => fields[header.indexOf(col)] ?? "";
    const id = at("id") || `${basename(path)}:${i + 1}`;
    const expected = at("expected_plies");
    if (!/^\d+$/.test(expected)) {
      items.push({ source: path, ...where, id, error: `expected_plies '${expected}' is not a number` });
      continue;
    }
    const solution = header.includes("solution") && at("solution") ? at("solution").split(/\s+/) : null;
    items.push(positionItem(at("sfen"), path, where, id, Number(expected), solution));
  }
  if (!header) return [{ source: path, id: basename(path), error: "no header line" }];
  return items;
}

/** One position a line (an SFEN or a `position` command), optionally a tab and the stated length. */
function readSfenLines(path, text) {
  const items = [];
  for (const [i, raw] of text.split(/\r?\n/).entries()) {
    if (raw.trim() === "" || raw.trimStart().startsWith("#")) continue;
    const [position, length, ...rest] = raw.split("\t");
    const where = { line: i + 1 };
    const id = `${basename(path)}:${i + 1}`;
    if (rest.length || (length !== undefined && !/^\s*\d+\s*$/.test(length))) {
      items.push({ source: path, ...where, id, error: "expected a position, optionally followed by a tab and a length" });
      continue;
    }
    items.push(positionItem(position, path, where, id, length === undefined ? null : Number(length)));
  }
  if (!items.length) return [{ source: path, id: basename(path), error: "no position in this file" }];
  return items;
}

/** CSA files, possibly holding several records separated by a line "/". */
function readCsa(path, id, text) {
  const records = text.split(/^\/[ \t]*\r?$/m).filter((r) => r.trim() !== "");
  if (!records.length) return [{ source: path, id, error: "empty file" }];
  let lineOffset = 0;
  const items = [];
  for (const [k, data] of records.entries()) {
    const where = records.length > 1 ? { record: k + 1 } : {};
    const rid = records.length > 1 ? `${id}#${k + 1}` : id;
    const record = importCSA(data);
    items.push(recordItem(path, where, rid, record, data, lineOffset));
    lineOffset += data.split("\n").length - 1;
  }
  return items;
}

/** KIF and KI2: one record a file; the board diagram is the problem, the main line its intended solution. */
function readKakinoki(path, id, text, format) {
  const lines = text.split(/\r?\n/);
  let remaining = null;
  const cleaned = lines.map((line) => {
    const m = REMAINING_HAND.exec(line);
    if (!m) return line;
    remaining = /^(先|下)/.test(m[1]) ? Color.BLACK : Color.WHITE;
    return `${m[1]}なし`;
  });
  const record = (format === "ki2" ? importKI2 : importKIF)(cleaned.join("\n"));
  return recordItem(path, {}, id, record, text, 0, remaining);
}

/** An item from a parsed record, or the parser's error with the line it names. */
function recordItem(path, where, id, record, text, lineOffset, remaining = null) {
  if (record instanceof Error) {
    const lines = text.split(/\r?\n/);
    const data = typeof record.data === "string" ? record.data.trim() : "";
    const at = data ? lines.findIndex((l) => l.includes(data)) : -1;
    const line = at >= 0 ? { line: lineOffset + at + 1 } : {};
    return { source: path, ...where, ...line, id, error: record.message };
  }
  const position = record.initialPosition.clone();
  if (remaining) giveRemainingPieces(position, remaining);
  const title = record.metadata.getStandardMetadata(RecordMetadataKey.TITLE)
    ?? record.metadata.getStandardMetadata(RecordMetadataKey.OPUS_NAME);
  const intended = mainLine(record);
  const length = record.metadata.getStandardMetadata(RecordMetadataKey.LENGTH);
  const stated = intended.length ? intended.length : /^\s*\d+\s*$/.test(length ?? "") ? Number(length) : null;
  return problemItem({ source: path, ...where, id, ...(title ? { title } : {}), stated }, position, intended);
}
