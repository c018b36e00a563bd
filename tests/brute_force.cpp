#include "tests/brute_force.h"

#include "position/attacks.h"
#include "position/movement.h"

namespace {

// Row seen from the side: 0 its own back rank, 8 the far rank.
int relativeRow(int side, int sq) { return side == 0 ? rowOf(sq) : 8 - rowOf(sq); }

bool promotableKind(int kind) { return kind == PAWN || kind == LANCE || kind == KNIGHT || kind == SILVER || kind == BISHOP || kind == ROOK; }

// The last row a pawn or lance, and the last two rows a knight, can never leave.
bool deadSquare(int side, int sq, int kind) {
    const int r = relativeRow(side, sq);
    if (kind == PAWN || kind == LANCE) return r == 8;
    if (kind == KNIGHT) return r >= 7;
    return false;
}

bool pawnOnFile(int side, int col) {
    for (int row = 0; row < 9; row++)
        if (board[9 * row + col] == PAWN && color[9 * row + col] == side) return true;
    return false;
}

// Plays the piece of from (a square, or -1 for a drop of kind) onto to on the
// raw board and tells whether the side's king (on king, -1 if none) is then attacked.
bool leavesKingAttacked(int side, int king, int from, int kind, int to) {
    if (from >= 0 && board[from] == KING) king = to;
    if (king < 0) return false;
    const int16_t savedBoard[2] = {board[to], from >= 0 ? board[from] : int16_t(0)};
    const int16_t savedColor[2] = {color[to], from >= 0 ? color[from] : int16_t(kNoSide)};
    board[to] = int16_t(kind);
    color[to] = int16_t(side);
    if (from >= 0) {
        board[from] = EMPTY;
        color[from] = kNoSide;
    }
    const bool attacked = isAttacked(king, side ^ 1);
    board[to] = savedBoard[0];
    color[to] = savedColor[0];
    if (from >= 0) {
        board[from] = savedBoard[1];
        color[from] = savedColor[1];
    }
    return attacked;
}

// Calls visit(x) for every square the piece on f attacks: all its steps, or
// for a slider every square up to and including the first occupied one.
template <class Visit>
void forEachTarget(int f, Visit visit) {
    const int k = board[f];
    const int t = ptype[color[f]][k];
    const uint8_t* pos = nextpos[t][f];
    const uint8_t* dir = nextdir[t][f];
    for (int x = sweep[k] ? pos[f] : dir[f]; x != f; x = sweep[k] && color[x] == kNoSide ? pos[x] : dir[x]) visit(x);
}

}  // namespace

int kingSquareOnBoard(int side) {
    for (int sq = 0; sq < kSquares; sq++)
        if (board[sq] == KING && color[sq] == side) return sq;
    return -1;
}

int bruteForceMoves(int side, Move* out) {
    const int king = kingSquareOnBoard(side);
    int n = 0;
    for (int f = 0; f < kSquares; f++) {
        if (color[f] != side) continue;
        const int k = board[f];
        forEachTarget(f, [&](int x) {
            if (color[x] == side || board[x] == KING || leavesKingAttacked(side, king, f, k, x)) return;
            const bool mayPromote = promotableKind(k) && (relativeRow(side, f) >= 6 || relativeRow(side, x) >= 6);
            if (!deadSquare(side, x, k)) out[n++] = Move(f << 8 | x);
            if (mayPromote) out[n++] = Move(f << 8 | kPromoteBit | x);
        });
    }
    for (int k = PAWN; k <= ROOK; k++) {
        if (Captured[side][k] <= 0) continue;
        for (int x = 0; x < kSquares; x++) {
            if (color[x] != kNoSide || deadSquare(side, x, k)) continue;
            if (k == PAWN && pawnOnFile(side, colOf(x))) continue;
            if (leavesKingAttacked(side, king, -1, k, x)) continue;
            out[n++] = Move((dropBase(side) + k) << 8 | x);
        }
    }
    return n;
}

void bruteForceAttacks(int side, uint64_t* map) {
    for (int x = 0; x < kSquares; x++) map[x] = 0;
    for (int f = 0; f < kSquares; f++)
        if (color[f] == side)
            forEachTarget(f, [&](int x) { map[x] = (map[x] + 1) | control[board[f]]; });
}

bool pieceAttacks(int f, int x) {
    bool hit = false;
    forEachTarget(f, [&](int y) { hit |= y == x; });
    return hit;
}
