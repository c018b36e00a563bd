// The verdict on one problem, from what the file states and what the engine
// answered, classified as composers of mate problems do:
// - a choice between promoting and not promoting the same move (成不成非限定)
//   is no second solution;
// - an alternative at the attacker's last move (最終手余詰) is a remark, not
//   a flag;
// - pieces left in the attacker's hand at the end (駒余り) are a flag.

import { Position } from "tsshogi";
import { plies as pliesText } from "./records.mjs";
import { handCount, handText, japaneseMove, replayLine } from "./shogi.mjs";

/** Messages of the engine that say nothing about the problem. */
const ROUTINE_MESSAGE = /^(allocated HashMemory=|Now start to search another solution\.|Another solution was not found\.)/;

/** A move's Japanese notation in the position given by an SFEN, or null when it is not legal there. */
function japaneseAt(sfen, usi) {
  const position = Position.newBySFEN(sfen);
  const move = position?.createMoveByUSI(usi);
  return move && position.isValidMove(move) ? japaneseMove(position, move) : null;
}

/** Two USI board moves that differ only in promoting. */
function promotionChoice(a, b) {
  return a !== b && !a.includes("*") && a.replace(/\+$/, "") === b.replace(/\+$/, "");
}

/**
 * The engine's alternatives grouped by ply, each with its kind and notation.
 * @param {string[]} sfens positions along the engine's line
 */
function classifyAlternatives(answer, sfens) {
  const plies = answer.moves.length;
  const byPly = new Map();
  for (const a of answer.alternatives) {
    const kind = promotionChoice(a.ref, a.alt) ? "promotion-choice" : a.ply >= plies ? "last-move" : "alternative";
    const at = sfens[a.ply - 1];
    const refJa = at ? japaneseAt(at, a.ref) : null;
    const altJa = at ? japaneseAt(at, a.alt) : null;
    const key = `${a.ply} ${kind}`;
    if (!byPly.has(key)) byPly.set(key, { ply: a.ply, kind, ref: a.ref, refJa, alts: [] });
    byPly.get(key).alts.push({ usi: a.alt, ja: altJa ?? a.engineText });
  }
  return [...byPly.values()].sort((x, y) => x.ply - y.ply);
}

function alternativeText(group) {
  const alts = group.alts.map((a) => `${a.usi} ${a.ja}`).join(", ");
  const head = `ply ${group.ply}: ${group.ref} ${group.refJa ?? ""}`.trimEnd();
  switch (group.kind) {
    case "promotion-choice": return `promotion choice at ${head} or ${alts} (成不成, no second solution)`;
    case "last-move": return `alternative at the last move, ${head} -> ${alts} (最終手余詰)`;
    default: return `alternative solution at ${head} -> ${alts} (余詰)`;
  }
}

/** First ply where two lines differ, or 0 when they are the same. */
function firstDifference(a, b) {
  const n = Math.max(a.length, b.length);
  for (let i = 0; i < n; i += 1) if (a[i] !== b[i]) return i + 1;
  return 0;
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
  const out = { result: answer.kind, plies: null, moves: [], movesJa: [], alternatives: [], flags, remarks };
  const news = answer.messages.filter((m) => !ROUTINE_MESSAGE.test(m));
  const stated = item.stated ?? null;

  if (answer.kind === "crash" || answer.kind === "hang" || answer.kind === "empty") {
    out.result = "engine-error";
    flags.push({ code: "engine-error", text: answer.fault ?? "the engine answered checkmate without a move" });
  } else if (answer.kind === "timeout") {
    flags.push({ code: "timeout", text: `no answer within the time limit of ${options.time} s` });
  } else if (answer.kind === "nomate") {
    if (news.length) {
      out.result = "input-error";
      flags.push({ code: "input-error", text: `the engine cannot search this position: ${news.join(" ")}` });
    } else if (stated !== 0) {
      flags.push({ code: "no-mate", text: stated ? `no mate (不詰), stated ${pliesText(stated)}` : "no mate (不詰)" });
    }
  } else {
    const start = Position.newBySFEN(item.sfen);
    const replay = replayLine(start, answer.moves);
    out.plies = answer.moves.length;
    out.moves = answer.moves;
    out.movesJa = replay.japanese;
    if (replay.fault) {
      out.result = "engine-error";
      flags.push({ code: "engine-error", text: `the engine's line is not legal at ply ${replay.fault.ply} (${replay.fault.reason})` });
    } else {
      judgeMate(item, answer, replay, options, out);
    }
  }
  for (const m of news) if (out.result !== "input-error") remarks.push({ code: "engine-message", text: m });
  out.verdict = flags.length ? "flagged" : answer.kind === "nomate" ? "no-mate-as-stated" : "sound";
  return out;
}

/** The flags of a mate: length, intended line, pieces left, alternatives, and the search's own limits. */
function judgeMate(item, answer, replay, options, out) {
  const { flags, remarks } = out;
  const plies = answer.moves.length;
  const stated = item.stated ?? null;
  if (stated !== null && stated !== plies) {
    flags.push({ code: "length", text: `length differs: found ${plies}, stated ${stated ? pliesText(stated) : "no mate"}` });
  }
  if (item.intended) {
    const ply = firstDifference(item.intended, answer.moves);
    if (ply) {
      const who = ply % 2 ? "attacker" : "defender";
      const file = item.intended[ply - 1];
      const engine = answer.moves[ply - 1];
      const at = replay.sfens[ply - 1];
      const name = (usi) => (usi ? `${usi} ${japaneseAt(at, usi) ?? ""}`.trimEnd() : "(line ends)");
      if (ply === plies && ply === item.intended.length && who === "attacker") {
        remarks.push({ code: "last-move", ply, text: `the last move differs from the file's: file ${name(file)}, engine ${name(engine)} (最終手余詰)` });
      } else {
        flags.push({ code: "intended", ply, text: `intended line differs at ply ${ply} (${who}): file ${name(file)}, engine ${name(engine)}` });
      }
    }
  }
  const attacker = Position.newBySFEN(item.sfen).color;
  const left = replay.final.hand(attacker);
  if (handCount(left)) flags.push({ code: "pieces-left", text: `pieces left in hand: ${handText(left)} (駒余り)` });

  out.alternatives = classifyAlternatives(answer, replay.sfens);
  for (const group of out.alternatives) {
    const entry = { code: group.kind, ply: group.ply, text: alternativeText(group) };
    (group.kind === "alternative" ? flags : remarks).push(entry);
  }
  if (options.yozume && answer.yozumeMs !== null && answer.yozumeMs >= options.yozumeTime * 1000 - 100) {
    remarks.push({
      code: "yozume-incomplete",
      text: `the alternative-solution search used its whole budget of ${options.yozumeTime} s: other solutions may exist`,
    });
  }
}
