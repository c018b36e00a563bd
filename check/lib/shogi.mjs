// Shogi helpers on top of tsshogi: reading a position in any of the USI
// forms, the defender's "all remaining pieces" hand, what makes a diagram
// illegal, legal moves and mates, replaying a line in USI notation with its
// Japanese notation, and the hand texts.

import {
  Color,
  Move,
  PieceType,
  Record,
  Square,
  fileToMultiByteChar,
  formatMove,
  handPieceTypes,
  numberToKanji,
  pieceTypeToStringForBoard,
  pieceTypeToStringForMove,
  rankToKanji,
  reverseColor,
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

/** A piece on a square as composers write it: "▲１一歩". */
function pieceOn(square, piece) {
  const mark = piece.color === Color.BLACK ? "▲" : "△";
  return `${mark}${fileToMultiByteChar(square.file)}${rankToKanji(square.rank)}${pieceTypeToStringForBoard(piece.type)}`;
}

/** Ranks, counted from a side's far edge, on which a piece of this kind could never move again. */
const DEAD_RANKS = { [PieceType.PAWN]: 1, [PieceType.LANCE]: 1, [PieceType.KNIGHT]: 2 };

/**
 * Why a diagram cannot arise in a game, or null when it can: a side with
 * more than one king, no king of the defender (the side not to move), more
 * pieces of a kind than the set has, a piece that can never move again, two
 * unpromoted pawns of a side on one file, or the side not to move in check.
 * @returns {{reason: string, side?: string, piece?: string, count?: number, max?: number, at?: string, file?: number} | null}
 */
export function illegalPosition(position) {
  const board = position.board;
  const squares = board.listNonEmptySquares();
  const side = (color) => (color === Color.BLACK ? "black" : "white");
  for (const color of [Color.BLACK, Color.WHITE]) {
    const kings = squares.filter((sq) => board.at(sq).type === PieceType.KING && board.at(sq).color === color).length;
    if (kings > 1) return { reason: "kings", side: side(color), count: kings };
  }
  const defender = reverseColor(position.color);
  if (!squares.some((sq) => board.at(sq).type === PieceType.KING && board.at(sq).color === defender)) {
    return { reason: "no-king", side: side(defender) };
  }
  const used = {};
  for (const sq of squares) {
    const type = unpromotedPieceType(board.at(sq).type);
    used[type] = (used[type] ?? 0) + 1;
  }
  for (const type of handPieceTypes) {
    used[type] = (used[type] ?? 0) + position.hand(Color.BLACK).count(type) + position.hand(Color.WHITE).count(type);
  }
  for (const type of handPieceTypes) {
    if (used[type] > PIECE_SET[type]) return { reason: "too-many", piece: pieceTypeToStringForMove(type), count: used[type], max: PIECE_SET[type] };
  }
  for (const sq of squares) {
    const piece = board.at(sq);
    const fromFar = piece.color === Color.BLACK ? sq.rank : 10 - sq.rank;
    if (fromFar <= (DEAD_RANKS[piece.type] ?? 0)) return { reason: "dead-piece", at: pieceOn(sq, piece) };
  }
  for (const color of [Color.BLACK, Color.WHITE]) {
    for (let file = 1; file <= 9; file += 1) {
      const pawns = squares.filter((sq) => sq.file === file && board.at(sq).type === PieceType.PAWN && board.at(sq).color === color);
      if (pawns.length > 1) return { reason: "two-pawns", side: side(color), file, at: pawns.map((sq) => pieceOn(sq, board.at(sq))).join(" ") };
    }
  }
  if (board.isChecked(defender)) return { reason: "not-to-move-in-check", side: side(defender) };
  return null;
}

/** Every legal move of the side to move; a pawn drop that mates is not legal. */
export function legalMoves(position) {
  const moves = [];
  const color = position.color;
  for (const from of position.board.listNonEmptySquares()) {
    if (position.board.at(from).color !== color) continue;
    for (const to of Square.all) {
      const move = position.createMove(from, to);
      if (!move) continue;
      if (position.isValidMove(move)) moves.push(move);
      const promoted = move.withPromote();
      if (position.isValidMove(promoted)) moves.push(promoted);
    }
  }
  for (const type of handPieceTypes) {
    if (!position.hand(color).count(type)) continue;
    for (const to of Square.all) {
      const move = position.createMove(type, to);
      if (move && position.isValidMove(move)) moves.push(move);
    }
  }
  return moves;
}

/** The moves of the side to move after which the other side is checkmated: in check, without a legal move. */
export function matingMoves(position) {
  return legalMoves(position).filter((move) => {
    const after = position.clone();
    after.doMove(move);
    return after.checked && legalMoves(after).length === 0;
  });
}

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
