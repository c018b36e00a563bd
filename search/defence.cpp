/*
 * Picks the defender reply to search next, builds the hand a proof needs after it, and ranks
 * replies by resistance. Selection reorders Tree in place; the rest only read shared state.
 * Ranking tests captures on the board, so the reply must not be standing on it.
 */
#include "search/defence.h"

#include "position/keys.h"
#include "search/tt.h"

// Returns the runner-up's dn within the winning order: unrelated replies of equal order with dn 5,
// 3, 4 put the 3 at Tree[a] and return 4.
PnDn selectDefence(int a, int b) {
    if (a == b) return kPnInfinite;
    int best = a;
    PnDn second = kPnInfinite;
    for (int q = a + 1; q <= b; q++) {
        const TreeEntry& eq = Tree[q];
        const TreeEntry& eb = Tree[best];
        if (eq.order < eb.order) {
            best = q;
            second = kPnInfinite;
        } else if (eq.order == eb.order) {
            // Moves whose known refutations start from the same square and that
            // move the same piece or reach the same square count as one.
            const bool equivalent = eq.reply != 0 && (eq.reply >> 8) == (eb.reply >> 8) && !isDropFrom(eq.from) &&
                                    (eq.from == eb.from || eq.to == eb.to) &&
                                    board[eq.to & 0x7F] == board[eb.to & 0x7F];
            if (!equivalent) {
                if (eq.dn < eb.dn) {
                    second = eb.dn;
                    best = q;
                } else if (eq.dn < second) {
                    second = eq.dn;
                }
            } else if (eq.from == eb.from && eq.from == PieceList[1][0] && (eq.to & 0x7F) < (eb.to & 0x7F)) {
                second = eb.dn;
                best = q;
            }
        }
    }
    if (best != a) {
        const TreeEntry t = Tree[a];
        Tree[a] = Tree[best];
        Tree[best] = t;
    }
    return second;
}

HandCode defenderProofHand(HandCode U) {
    const HandCode hand = capbit & kHandMask;
    U &= kHandMask;
    // A kind absent from the defender's hand keeps the attacker's full count; with fewer, the
    // defender would have one to drop.
    if (Captured[1][PAWN] == 0) U = (U & ~kPawnField) | (hand & kPawnField);
    HandCode P = U & kUnaryMask;
    for (int k = LANCE; k <= ROOK; k++)
        if (Captured[1][k] == 0) P |= hand & capture[k];
    P &= hand;
    const HandCode E = P | (U & kPawnField);
    // P has no bit outside hand, so only excess pawns can lift E above it.
    return E > hand ? P | (hand & kPawnField) : E;
}

int isLongerDefence(const TreeEntry& e, uint16_t a, int16_t v, uint64_t h) {
    // Tested before a == 0, so a futile-marked interposition is refused even as first candidate.
    if (board[e.to & 0x7F] == EMPTY && (h & MarkFutile) && e.from != PieceList[1][0]) return 0;
    if (a == 0) return 1;
    if (e.score != v) return e.score > v;
    return defencePreferred(e, a);
}

int defencePreferred(const TreeEntry& e, uint16_t a) {
    // The last recorded move is the check, making L the checking piece's square.
    const int L = moveTo(GameList[GameCnt].move);
    const int eTo = e.to & 0x7F, aTo = moveTo(a);
    const bool eCaptures = board[eTo] != EMPTY, aCaptures = board[aTo] != EMPTY;
    if (eCaptures) {
        if (eTo == L && aTo != L) return 1;
        if (aTo == L && eTo != L) return 0;
    } else if (aCaptures) {
        return 0;
    }
    const bool aDrop = isDropFrom(moveFrom(a));
    if (!isDropFrom(e.from)) {
        if (aDrop) return 1;
        if (eTo < aTo) return 1;
        if (a & kPromoteBit) return 0;
        return (e.to & kPromoteBit) ? 1 : 0;
    }
    if (!aDrop) return 0;
    const int K = PieceList[1][0];
    // Between two drops the nearer to the king wins, distance 1 over 3.
    const int de = kingDistance(eTo, K), da = kingDistance(aTo, K);
    if (de != da) return de < da;
    return e.from < moveFrom(a);
}
