// The verdict on one problem, from what the file states and what the engine
// answered, classified as composers of mate problems do:
// - a choice between promoting and not promoting the same move (成不成非限定)
//   is no second solution;
// - an alternative at the attacker's last move (最終手余詰) is a remark, not
//   a flag;
// - pieces left in the attacker's hand at the end (駒余り) are a flag;
// - a mate shorter than the stated one is an early mate (早詰);
// - a length the engine did not prove is a flag: such a problem is never
//   called sound.
// Flags and remarks keep the facts (plies, moves in USI and Japanese
// notation); texts.mjs words them in either language.

import { Position } from "tsshogi";
import { handCount, handText, japaneseMove, matingMoves, replayLine } from "./shogi.mjs";

/** Messages of the engine that say nothing about the problem, or that the record keeps otherwise. */
const ROUTINE_MESSAGE = /^(allocated HashMemory=|Now start to search another solution\.|Another solution was not found\.|Mate in \d+(,| found,) length (not )?proved)/;

/** A move in both notations, in the position given by an SFEN; `ja` is null when it is not legal there. */
function notation(sfen, usi) {
  const position = sfen ? Position.newBySFEN(sfen) : null;
  const move = position?.createMoveByUSI(usi);
  return { usi, ja: move && position.isValidMove(move) ? japaneseMove(position, move) : null };
}

/** Two USI board moves that differ only in promoting. */
function promotionChoice(a, b) {
  return a !== b && !a.includes("*") && a.replace(/\+$/, "") === b.replace(/\+$/, "");
}

/** An alternative move with its whole line from the problem, when the line given is legal and takes that move. */
function alternativeMove(start, sfens, ply, usi, line, fallbackJa) {
  const at = line ? replayLine(start, line) : null;
  if (at && !at.fault && line[ply - 1] === usi) return { usi, ja: at.japanese[ply - 1], plies: line.length, moves: line, movesJa: at.japanese };
  return { usi, ja: notation(sfens[ply - 1], usi).ja ?? fallbackJa, plies: null, moves: [], movesJa: [] };
}

/**
 * Every alternative, grouped by ply and kind, each with its line: the
 * engine's, and the attacker's other mating last moves, which the checker
 * finds itself on the board (the engine's alternative search does not look
 * at the last move).
 * @param {string[]} sfens positions along the engine's line
 */
function alternatives(item, answer, sfens) {
  const start = Position.newBySFEN(item.sfen);
  const plies = answer.moves.length;
  const found = answer.alternatives.map((a) => ({ ...a }));
  const beforeLast = Position.newBySFEN(sfens[plies - 1]);
  const last = answer.moves[plies - 1];
  for (const move of matingMoves(beforeLast)) {
    if (move.usi !== last && !found.some((a) => a.ply === plies && a.alt === move.usi)) {
      found.push({ ply: plies, ref: last, alt: move.usi, engineText: "", line: [...answer.moves.slice(0, -1), move.usi] });
    }
  }
  const groups = new Map();
  for (const a of found) {
    const kind = promotionChoice(a.ref, a.alt) ? "promotion-choice" : a.ply >= plies ? "last-move" : "alternative";
    const key = `${a.ply} ${kind}`;
    if (!groups.has(key)) groups.set(key, { ply: a.ply, kind, ref: notation(sfens[a.ply - 1], a.ref), solution: plies, alts: [] });
    groups.get(key).alts.push(alternativeMove(start, sfens, a.ply, a.alt, a.line, a.engineText));
  }
  return [...groups.values()].sort((x, y) => x.ply - y.ply);
}

/** First ply where two lines differ, or 0 when they are the same. */
function firstDifference(a, b) {
  const n = Math.max(a.length, b.length);
  for (let i = 0; i < n; i += 1) if (a[i] !== b[i]) return i + 1;
  return 0;
}

/** The result's fields for an item that is not solved: an input error, or an illegal diagram. */
export function unsolved(item) {
  const flag = item.illegal ? { code: "illegal-position", ...item.illegal } : { code: "input-error", detail: item.error };
  return { result: flag.code, plies: null, moves: [], movesJa: [], alternatives: [], verdict: "flagged", flags: [flag], remarks: [] };
}

/**
 * Judge one problem.
 * @param {import("./inputs.mjs").Item} item
 * @param {import("./engine.mjs").Answer} answer
 * @param {{time: number, yozume: boolean, yozumeTime: number}} options
 * @returns the result's fields: result, plies, moves, movesJa, verdict, flags, remarks, ...
 */
export function judge(item, answer, options) {
  const flags = [];
  const remarks = [];
  const out = { result: answer.kind, plies: null, lengthProved: null, moves: [], movesJa: [], alternatives: [], flags, remarks };
  const news = answer.messages.filter((m) => !ROUTINE_MESSAGE.test(m));
  const stated = item.stated ?? null;
  if (item.fileLength) flags.push({ code: "file-length", ...item.fileLength });

  if (answer.kind === "crash" || answer.kind === "hang" || answer.kind === "empty") {
    out.result = "engine-error";
    flags.push({ code: "engine-error", detail: answer.fault ?? "the engine answered checkmate without a move" });
  } else if (answer.kind === "timeout") {
    flags.push({ code: "timeout", seconds: options.time });
  } else if (answer.kind === "nomate") {
    if (news.length) {
      out.result = "input-error";
      flags.push({ code: "input-error", detail: `the engine cannot search this position: ${news.join(" ")}` });
    } else if (stated !== 0) {
      flags.push({ code: "no-mate", stated });
    }
  } else {
    const replay = replayLine(Position.newBySFEN(item.sfen), answer.moves);
    out.plies = answer.moves.length;
    out.moves = answer.moves;
    out.movesJa = replay.japanese;
    if (answer.length) out.lengthProved = answer.length.proved;
    if (replay.fault) {
      out.result = "engine-error";
      flags.push({ code: "engine-error", detail: `the engine's line is not legal at ply ${replay.fault.ply} (${replay.fault.reason})` });
    } else {
      judgeMate(item, answer, replay, options, out);
    }
  }
  for (const message of news) if (out.result !== "input-error") remarks.push({ code: "engine-message", message });
  out.verdict = flags.length ? "flagged" : answer.kind === "nomate" ? "no-mate-as-stated" : "sound";
  return out;
}

/** The flags of a mate: length, its proof, intended line, pieces left, alternatives, and the search's own limits. */
function judgeMate(item, answer, replay, options, out) {
  const { flags, remarks } = out;
  const plies = answer.moves.length;
  const stated = item.stated ?? null;
  if (stated !== null && stated !== plies) {
    flags.push({ code: stated > plies ? "early-mate" : "length", found: plies, stated });
  }
  if (answer.length && !answer.length.proved) flags.push({ code: "length-not-proved", message: answer.length.message });
  if (item.intended) {
    const ply = firstDifference(item.intended, answer.moves);
    if (ply) {
      const at = replay.sfens[ply - 1];
      const file = item.intended[ply - 1] ? notation(at, item.intended[ply - 1]) : null;
      const engine = answer.moves[ply - 1] ? notation(at, answer.moves[ply - 1]) : null;
      if (ply === plies && ply === item.intended.length && ply % 2 === 1) remarks.push({ code: "last-move", ply, file, engine });
      else flags.push({ code: "intended", ply, file, engine });
    }
  }
  const attacker = Position.newBySFEN(item.sfen).color;
  const left = replay.final.hand(attacker);
  if (handCount(left)) flags.push({ code: "pieces-left", hand: handText(left) });

  out.alternatives = alternatives(item, answer, replay.sfens);
  for (const group of out.alternatives) {
    const { kind, alts, ...facts } = group;
    const entry = { code: kind, ...facts, alts: alts.map(({ usi, ja, plies: n }) => ({ usi, ja, plies: n })) };
    (kind === "alternative" ? flags : remarks).push(entry);
  }
  if (options.yozume && answer.yozumeMs !== null && answer.yozumeMs >= options.yozumeTime * 1000 - 100) {
    remarks.push({ code: "yozume-incomplete", seconds: options.yozumeTime });
  }
}
