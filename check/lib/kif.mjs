// Problems written as KIF files, for the composer's own KIF reader: the
// diagram, the engine's solution as the main line and every alternative
// solution as a variation (変化). The files are in Shift_JIS, as KIF readers
// expect, or in UTF-8 as .kifu when a text does not fit Shift_JIS.

import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Position, Record, RecordMetadataKey, SpecialMoveType, exportKIF } from "tsshogi";

let shiftJis = null;

/** Shift_JIS bytes of each character, from the decoder's own table. */
function shiftJisTable() {
  if (shiftJis) return shiftJis;
  shiftJis = new Map();
  const decoder = new TextDecoder("shift_jis", { fatal: true });
  const add = (bytes) => {
    try {
      const c = decoder.decode(Uint8Array.from(bytes));
      if (!shiftJis.has(c)) shiftJis.set(c, bytes);
    } catch {
      // no character there
    }
  };
  for (let b = 0; b < 0x80; b += 1) add([b]);
  for (let b = 0xa1; b <= 0xdf; b += 1) add([b]);
  for (let lead = 0x81; lead <= 0xfc; lead += 1) {
    if (lead > 0x9f && lead < 0xe0) continue;
    for (let trail = 0x40; trail <= 0xfc; trail += 1) if (trail !== 0x7f) add([lead, trail]);
  }
  return shiftJis;
}

/** The text in Shift_JIS, or null when a character has no Shift_JIS code. */
export function encodeShiftJis(text) {
  const table = shiftJisTable();
  const bytes = [];
  for (const c of text) {
    const code = table.get(c);
    if (!code) return null;
    bytes.push(...code);
  }
  return Buffer.from(bytes);
}

/** Play a line from the record's first position on: the main line, or a variation where it leaves the main line. */
function appendLine(record, moves) {
  record.goto(0);
  for (const usi of moves) {
    const move = record.position.createMoveByUSI(usi);
    if (!move || !record.append(move)) return;
  }
  record.append(SpecialMoveType.MATE);
}

/** A problem's KIF text (without the encoding line), or null for a record without a position. */
export function problemKif(r) {
  const position = r.sfen ? Position.newBySFEN(r.sfen) : null;
  if (!position) return null;
  const record = new Record(position);
  const meta = (key, value) => value && record.metadata.setStandardMetadata(key, String(value));
  meta(RecordMetadataKey.TITLE, r.title ?? r.id);
  meta(RecordMetadataKey.AUTHOR, r.author);
  meta(RecordMetadataKey.SOURCE, `${r.source}${r.record ? ` #${r.record}` : ""}`);
  meta(RecordMetadataKey.LENGTH, r.plies);
  if (r.moves?.length) appendLine(record, r.moves);
  for (const group of r.alternatives ?? []) for (const a of group.alts) if (a.moves.length) appendLine(record, a.moves);
  record.goto(0);
  record.switchBranchByIndex(0);
  return exportKIF(record, { returnCode: "\r\n" });
}

/** Write every record with a position into `dir` as "<number>-<id>.kif"; returns the names written. */
export function writeKifs(dir, records) {
  mkdirSync(dir, { recursive: true });
  const width = String(Math.max(0, ...records.map((r) => r.index))).length;
  const names = [];
  for (const r of records) {
    const text = problemKif(r);
    if (text === null) continue;
    const stem = `${String(r.index).padStart(width, "0")}-${r.id.replace(/[\\/:*?"<>|#\s]/g, "_")}`;
    const sjis = encodeShiftJis(`#KIF version=2.0 encoding=Shift_JIS\r\n${text}`);
    const name = sjis ? `${stem}.kif` : `${stem}.kifu`;
    writeFileSync(join(dir, name), sjis ?? `#KIF version=2.0 encoding=UTF-8\r\n${text}`);
    names.push(name);
  }
  return names;
}
