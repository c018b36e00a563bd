// The defender's candidate answers to a check: captures of the checker,
// interpositions on the checking line and king moves.
#include "movegen/movegen.h"
#include "position/attacks.h"
#include "position/movement.h"

namespace {

// Interposition drops on the empty squares of the checking line.
void genInterpositionDrops() {
    for (int q = 80; q >= 0; q--) {
        if (!mv_sq[q] || board[q] != EMPTY) continue;
        // A kind that returns 1 closes the square, so later kinds are not tried there; a kind
        // whose drop is a known mate returns 0 and lets the next one try.
        for (int kind = PAWN; kind <= ROOK; kind++) {
            if (Captured[1][kind] <= 0 || !isDropLegal(kind, 1, q)) continue;
            if (tryDefenderMove(kDropBase1 + kind, q) == 1) break;
        }
    }
}

}  // namespace

void genCapturesOfChecker(int f) {
    const int x = check_piece;
    const int k = board[f];
    if (!CpList[f] || board[x] == KING) return;
    if (canPromote(k) && (inPromotionZone(1, f) || inPromotionZone(1, x))) {
        // Promotion is tried first. If it returns 1, the plain capture is skipped; if it returns
        // 0, the plain capture follows only where the piece could still move on, so not for a pawn
        // on squares 0 to 8.
        if (tryDefenderMove(f, x | kPromoteBit) == 1 || !mayStayUnpromoted(1, x, k)) return;
    }
    tryDefenderMove(f, x);
}

void genLineMoves(int f) {
    const int k = board[f];
    const int t = ptype[1][k];
    const uint8_t* pos = nextpos[t][f];
    const uint8_t* dir = nextdir[t][f];
    for (int d = pos[f]; d != f;) {
        const int c = color[d];
        const int next = c == kNoSide ? pos[d] : dir[d];
        // mv_sq also marks the checking slider's own square, so this one test admits both
        // interpositions and the capture of the checker.
        if (mv_sq[d] && c != 1 && board[d] != KING) {
            if (!canPromote(k) || !(inPromotionZone(1, f) || inPromotionZone(1, d))) {
                tryDefenderMove(f, d);
            } else if (tryDefenderMove(f, d | kPromoteBit) == 0 && mayStayUnpromoted(1, d, k)) {
                tryDefenderMove(f, d);
            }
        }
        d = next;
    }
}

void genKingMoves() {
    const int K = PieceList[1][0];
    const uint8_t* dir = nextdir[kKingType][K];
    // The map was built with the king in place, so a square behind it on a slider's line looks
    // unattacked here; tryDefenderMove rejects that step.
    for (int e = dir[K]; e != K; e = dir[e])
        if (attackMaps[0][e] == 0 && color[e] != 1 && board[e] != KING) tryDefenderMove(K, e);
}

void generateEvasions(int checkClass) {
    if (checkClass == 2) {
        for (int i = PieceCnt[1]; i >= 1; i--) genCapturesOfChecker(PieceList[1][i]);
        genKingMoves();
    } else if (checkClass == 1) {
        for (int i = PieceCnt[1]; i >= 1; i--) genLineMoves(PieceList[1][i]);
        genKingMoves();
        genInterpositionDrops();
    } else {
        genKingMoves();
    }
}
