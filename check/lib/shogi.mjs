// Shogi helpers on top of tsshogi: reading a position in any of the USI
// forms, the defender's "all remaining pieces" hand, replaying a line in USI
// notation with its Japanese notation, and the hand texts.

import {
  Color,
  Move,
  PieceType,
  Record,
  formatMove,
  handPieceTypes,
  numberToKanji,
  pieceTypeToStringForMove,
  unpromotedPieceType,
} from "tsshogi";

/** How many pieces of each kind the game has, kings left out. */
const PIECE_SET = {
  [PieceType.ROOK]: 2,
  [PieceType.BISHOP]: 2,
  [PieceType.GOLD]: 4,
  [PieceType.SILVER]: 4,
  [PieceType.KNIGHT]: 4,
  [PieceType.LANCE]: 4,
  [PieceType.PAWN]: 18,
};

/** The SFEN of a position with the move number reset to 1, as problems are given. */
export function problemSfen(position) {
  return position.getSFEN(1);
}

/**
 * A position given as USI text: a bare SFEN, "sfen SFEN", "startpos", each
 * optionally with "moves ..." after it and "position" before it. The problem
 * is the position after the moves.
 * @returns {{position: Position} | {error: string}}
 */
export function readUsiPosition(text) {
  const words = text.trim().split(/\s+/);
  if (words[0] === "position") words.shift();
  if (words[0] !== "sfen" && words[0] !== "startpos") words.unshift("sfen");
  const record = Record.newByUSI(words.join(" "));
  if (record instanceof Error) return { error: `not a position: ${record.message}` };
  record.goto(Number.MAX_SAFE_INTEGER);
  return { position: record.position.clone() };
}

/** Put every piece that is neither on the board nor in the other hand into the hand of `color`. */
export function giveRemainingPieces(position, color) {
  const left = { ...PIECE_SET };
  for (const square of position.board.listNonEmptySquares()) {
    const type = unpromotedPieceType(position.board.at(square).type);
    if (type in left) left[type] -= 1;
  }
  for (const c of [Color.BLACK, Color.WHITE]) {
    for (const type of handPieceTypes) left[type] -= position.hand(c).count(type);
  }
  for (const type of handPieceTypes) {
    if (left[type] > 0) position.hand(color).add(type, left[type]);
  }
}

/** The text of a hand, strongest piece first: "飛 金二 歩三", or "なし". */
export function handText(hand) {
  const parts = [];
  for (const type of handPieceTypes) {
    const n = hand.count(type);
    if (n > 0) parts.push(pieceTypeToStringForMove(type) + (n > 1 ? numberToKanji(n) : ""));
  }
  return parts.length ? parts.join(" ") : "なし";
}

/** Number of pieces in a hand. */
export function handCount(hand) {
  return handPieceTypes.reduce((sum, type) => sum + hand.count(type), 0);
}

/** A move in Japanese notation (▲/△, destination, piece, modifiers, 成/不成). */
export function japaneseMove(position, move, lastMove) {
  return formatMove(position, move, { lastMove, compatible: true });
}

/**
 * Play a line of USI moves from a position, checking each move with the
 * board rules.
 * @param {Position} start
 * @param {string[]} moves
 * @returns {{sfens: string[], japanese: string[], final: Position, fault: {ply: number, reason: string} | null}}
 *   sfens[k] is the position after k moves; japanese[k] the notation of move k + 1.
 */
export function replayLine(start, moves) {
  const position = start.clone();
  const sfens = [problemSfen(position)];
  const japanese = [];
  let lastMove;
  for (const [k, usi] of moves.entries()) {
    const move = position.createMoveByUSI(usi);
    if (!move || !position.isValidMove(move)) {
      return { sfens, japanese, final: position, fault: { ply: k + 1, reason: `illegal move ${usi}` } };
    }
    japanese.push(japaneseMove(position, move, lastMove));
    position.doMove(move);
    sfens.push(problemSfen(position));
    lastMove = move;
  }
  return { sfens, japanese, final: position, fault: null };
}

/** The moves of a record's main line in USI notation, up to its first special move. */
export function mainLine(record) {
  const moves = [];
  for (const node of record.moves) {
    if (node.ply === 0) continue;
    if (!(node.move instanceof Move)) break;
    moves.push(node.move.usi);
  }
  return moves;
}
