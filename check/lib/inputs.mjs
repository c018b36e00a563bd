// Reading problem collections: KIF, KI2, CSA, text files of SFEN or
// `position` lines, the project's TSV problem files, folders of any of
// them, and positions given on the command line. Every problem and every
// input error becomes one item, in the order of the input.

import { readFileSync, readdirSync, statSync } from "node:fs";
import { basename, extname, join } from "node:path";
import {
  Color,
  Move,
  RecordFormatType,
  RecordMetadataKey,
  detectRecordFormat,
  importCSA,
  importKI2,
  importKIF,
  isKnownSpecialMove,
} from "tsshogi";
import { giveRemainingPieces, illegalPosition, mainLine, problemSfen, readUsiPosition, replayLine } from "./shogi.mjs";

/**
 * One problem, or one input error (then `error` is set and nothing else is
 * known). `illegal` says why a diagram is illegal (it is not solved);
 * `fileLength` that the file states a length its main line does not have.
 * @typedef {{source: string, line?: number, record?: number, id: string, title?: string, author?: string,
 *   sfen?: string, stated?: number|null, intended?: string[]|null, error?: string,
 *   illegal?: object, fileLength?: {header: number, moves: number}}} Item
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
    default: return readKakinoki(path, id, body, format);
  }
}

/** A problem from USI position text, with what the file states about it. */
function positionItem(text, source, where, id, stated = null, solution = null) {
  const got = readUsiPosition(text);
  if ("error" in got) return { source, ...where, id, error: got.error };
  return problemItem({ source, ...where, id, stated }, got.position, solution);
}

/**
 * Finish a problem item: its SFEN, whether the diagram is legal, and its
 * intended line checked against the board rules (an illegal intended move
 * is an input error, with the file's line of that move when it is known).
 */
function problemItem(base, position, intended, moveLines = []) {
  const sfen = problemSfen(position);
  const illegal = illegalPosition(position);
  if (illegal) return { ...base, sfen, intended: null, illegal };
  if (intended && intended.length) {
    const replay = replayLine(position, intended);
    if (replay.fault) {
      const line = moveLines[replay.fault.ply - 1];
      return { ...base, ...(line ? { line } : {}), error: `intended line, move ${replay.fault.ply}: ${replay.fault.reason}` };
    }
  }
  return { ...base, sfen, intended: intended && intended.length ? intended : null };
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

/** A CSA board row: "P" and its rank, then nine squares, each " * " or a side and a piece ("+FU"). */
const CSA_ROW = /^P[1-9](?: \* |[+-][A-Z]{2}){8}(?: \*|[+-][A-Z]{2}) *$/;

/** What is wrong with the board rows of a CSA record, if it gives its board row by row. */
function csaBoardFault(lines, lineOffset) {
  const rows = new Map();
  for (const [i, line] of lines.entries()) {
    if (!/^P[1-9]/.test(line)) continue;
    if (!CSA_ROW.test(line.replace(/\r$/, ""))) return { line: lineOffset + i + 1, error: `board row ${line.slice(0, 2)} does not hold nine squares` };
    rows.set(line[1], i);
  }
  if (!rows.size) return null;
  const missing = [..."123456789"].filter((r) => !rows.has(r));
  return missing.length ? { error: `the board has no row ${missing.map((r) => `P${r}`).join(", ")}` } : null;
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
    const fault = csaBoardFault(data.split("\n"), lineOffset);
    items.push(fault ? { source: path, ...where, id: rid, ...fault } : recordItem(path, where, rid, importCSA(data), data.split(/\r?\n/), lineOffset));
    lineOffset += data.split("\n").length - 1;
  }
  return items;
}

/** Lines that belong to a KIF or KI2 record after its board diagram. */
const AFTER_BOARD = /^(\s*$|\*|&|(先手|下手)の持駒|(先手|後手|上手|下手)番|手数[-－―]|\s*\d+\s|まで|変化[：:]|[▲△☗☖]|\|)/;

/**
 * The records of a KIF or KI2 file, as [first line index, lines]: a line
 * after a record's board and moves that does not belong there (a header
 * line, the next diagram, a "#" comment such as "#KIF") begins the next.
 */
function splitKakinoki(lines) {
  const records = [];
  let begin = 0;
  let frames = 0;
  for (const [i, line] of lines.entries()) {
    if (/^\+-/.test(line)) {
      frames += 1;
      if (frames <= 2) continue;
    }
    if (frames >= 2 && !AFTER_BOARD.test(line)) {
      records.push([begin, lines.slice(begin, i)]);
      begin = i;
      frames = /^\+-/.test(line) ? 1 : 0;
    }
  }
  records.push([begin, lines.slice(begin)]);
  return records.filter(([, r]) => r.some((l) => l.trim() !== ""));
}

/** A KIF move that does not promote, written with 不成 (or 生), which the record library cannot read: the same move without it. */
const NON_PROMOTION = /^( *\d+ +[▲△▼▽]?(?:[１-９][一二三四五六七八九]|同[ \u3000]*)(?:成銀|成桂|成香|[王玉飛龍竜角馬金銀全桂圭香杏歩と]))[ \u3000]*(?:不成|生)/;

/** KIF and KI2: one record or several a file; the board diagram is the problem, the main line its intended solution. */
function readKakinoki(path, id, text, format) {
  const records = splitKakinoki(text.split(/\r?\n/));
  return records.map(([offset, lines], k) => {
    const where = records.length > 1 ? { record: k + 1 } : {};
    const rid = records.length > 1 ? `${id}#${k + 1}` : id;
    let remaining = null;
    const cleaned = lines.map((line) => {
      const m = REMAINING_HAND.exec(line);
      if (m) {
        remaining = /^(先|下)/.test(m[1]) ? Color.BLACK : Color.WHITE;
        return `${m[1]}なし`;
      }
      return format === "kif" ? line.replace(NON_PROMOTION, "$1") : line;
    });
    const record = (format === "ki2" ? importKI2 : importKIF)(cleaned.join("\n"));
    const unread = record instanceof Error || format !== "kif" ? null : unreadMove(record, lines, offset);
    if (unread) return { source: path, ...where, ...unread, id: rid };
    return recordItem(path, where, rid, record, lines, offset, remaining, format === "kif" ? mainMoveLines(lines, offset) : []);
  });
}

/** The main line's numbered lines of a KIF record (before its first variation), as {ply, line, text}. */
function mainMoveLines(lines, offset) {
  const found = [];
  for (const [i, line] of lines.entries()) {
    if (/^[ \u3000]*変化[：:]/.test(line)) break;
    const m = /^\s*(\d+)\s+(\S+)/.exec(line);
    if (m) found.push({ ply: Number(m[1]), line: offset + i + 1, text: m[2] });
  }
  return found;
}

/** The first move line of a KIF record's main line that the record library did not read as a move, or null. */
function unreadMove(record, lines, offset) {
  const nodes = record.moves;
  for (const { ply, line, text } of mainMoveLines(lines, offset)) {
    const node = nodes[ply];
    if (!node || (!(node.move instanceof Move) && !isKnownSpecialMove(node.move))) {
      return { line, error: `move ${ply} is not a move that can be read: '${text}'` };
    }
  }
  return null;
}

/** An item from a parsed record, or the parser's error with the line it names and that line as the file has it. */
function recordItem(path, where, id, record, lines, lineOffset, remaining = null, moveLines = []) {
  if (record instanceof Error) {
    const data = typeof record.data === "string" ? record.data.trim() : "";
    const cleaned = (l) => l.replace(REMAINING_HAND, "$1なし").replace(NON_PROMOTION, "$1");
    const at = data ? lines.findIndex((l) => cleaned(l).includes(data)) : -1;
    if (at < 0) return { source: path, ...where, id, error: record.message };
    const reason = record.message.slice(0, record.message.length - data.length).replace(/:\s*$/, "");
    return { source: path, ...where, line: lineOffset + at + 1, id, error: `${reason}: ${lines[at].trim()}` };
  }
  const position = record.initialPosition.clone();
  if (remaining) giveRemainingPieces(position, remaining);
  const meta = (key) => record.metadata.getStandardMetadata(key);
  const title = meta(RecordMetadataKey.TITLE) ?? meta(RecordMetadataKey.OPUS_NAME);
  const author = meta(RecordMetadataKey.AUTHOR);
  const intended = mainLine(record);
  const header = [meta(RecordMetadataKey.LENGTH), lines.map((l) => /^まで(\d+)手/.exec(l.trim())?.[1]).find(Boolean)]
    .map((t) => (/^\s*\d+\s*$/.test(t ?? "") ? Number(t) : null)).find((n) => n !== null) ?? null;
  const stated = intended.length ? intended.length : header;
  const base = { source: path, ...where, id, ...(title ? { title } : {}), ...(author ? { author } : {}), stated };
  if (intended.length && header !== null && header !== intended.length) base.fileLength = { header, moves: intended.length };
  return problemItem(base, position, intended, moveLines.filter((m) => m.ply > 0).map((m) => m.line));
}
