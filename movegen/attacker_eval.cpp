// Evaluation of the attacker's candidate checks: legality, the table probe,
// the estimate of the defender king's room, folding and the order key.
#include "movegen/movegen.h"
#include "position/attacks.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/movement.h"
#include "search/tt.h"
#include "solver/state.h"

namespace {

// Squares next to the king that the defender does not occupy and the attacker does not attack.
int escapeCount(int K, const AttackMap attackerMap) {
    int n = 0;
    const uint8_t* dir = nextdir[kKingType][K];
    for (int q = dir[K]; q != K; q = dir[q])
        if (color[q] != 1 && attackerMap[q] == 0) n++;
    return n;
}

// With both kings: the candidate, already on the board, leaves the
// attacker's own king attacked. Unless the king was in check or moved, only a
// line opened through the from-square can reach it.
bool ownKingExposed(int f, int x) {
    if (f == genOwnKing) return isAttacked(x, genOpp);
    if (ownKingChecked) return isAttacked(genOwnKing, genOpp);
    return !isDropFrom(f) && attackedThrough(genOwnKing, f, genOpp);
}

// The estimate of the defender's room after the check on x, on the board.
CheckEstimate estimateCheck(uint64_t key, int x) {
    const int K = genOppKing;
    computeAttacksNear(0, attackMaps[1], K, x, true);
    // The defender's guards of the checking piece: unpinned pieces, the king included.
    const uint64_t guards = unpinnedAttackEntry(x);
    const bool backed = attackMaps[1][x] != 0;
    int pn = escapeCount(K, attackMaps[1]);
    if ((attackMaps[1][K] & 0xFE) == 0) {
        pn += int(guards & 0xFF);
        if (kingDistance(x, K) == 1 && backed) pn--;
        else if (pn >= 1 && sweep[board[x]]) pn++;
    }
    return {key, uint16_t(guards & 0x1FF), uint8_t(backed), uint8_t(pn)};
}

}  // namespace

int tryAttackerMove(int f, int t) {
    if (!treeHasRoom()) return 0;
    const int x = t & 0x7F;
    // Without the attacker's king (nothing to test before the check test), a
    // move that can neither check itself nor uncover a check is rejected
    // without making it. A capture still leaves what its make and unmake
    // would: the captured piece at the end of its side's list, the order of
    // the defender's evasions.
    if (sougyoku == 0 && (isDropFrom(f) || sliderReach[f] != 2)) {
        const int kind = isDropFrom(f) ? droppedKind(f) : (t & kPromoteBit) ? promoted[board[f]] : board[f];
        if (!wouldAttack(genOppKing, genSide, kind, f, x)) {
            droppawnblack = 0;
            if (color[x] == genOpp) reorderAsCaptured(genOpp, x);
            return 0;
        }
    }
    const uint16_t m = uint16_t(f << 8 | t);
    int16_t ck, cs;
    tryCandidate(f, t, ck, cs);
    auto reject = [&] {
        undoMoveLight(genSide, f, t, ck, cs);
        return 0;
    };

    if (sougyoku == 1 && ownKingExposed(f, x)) return reject();
    droppawnblack = 0;
    if (!givesCheck(genOppKing, genSide, f, x)) return reject();
    NodeCnt++;
    genOrder = 0;
    // Inside a futile-interposition simulation only moves suggested by related proofs count.
    if (muda_piece != 0 && m != simHint[0] && m != simHint[1] && f != (sim_black_move & 0x7F))
        return reject();

    int16_t value;
    if (ttLookup(genOpp, cphash, value, genPn, genDn)) {
        genCursor->reply = PV;
        if (genPn != 0) {
            if (cphash & MarkDropPawn) droppawnmate = 1;
            // A check searched no further here: its number reaches the threshold (a
            // saturated number does not reach "no threshold", or the node would
            // return at once, again and again).
            if (reached(genPn, global_pn)) {
                if (genPn < g_pnbak) g_pnbak = genPn;
                g_dnbak = pnAdd(g_dnbak, genDn);
                if (genDn == 0) {
                    if (pathDependence < g_dependence) g_dependence = pathDependence;
                    g_limitDependent |= limitDependent;
                }
                if (value > g_score || g_bstmv == 0) {
                    g_score = value;
                    g_bstmv = m;
                }
                return reject();
            }
        } else {
            genPn = value / kPlyScore - 3000;  // known mates first, shorter ones first
        }
        undoMoveLight(genSide, f, t, ck, cs);
        return keepCandidate(value, genPn, genDn, 0);
    }

    genDn = 1;
    const uint64_t key = estimateKey(x);
    CheckEstimate& estimate = checkEstimates[key & kEstimateMask];
    if (estimate.key != key) estimate = estimateCheck(key, x);
    const GameRecord& defenderMove = GameList[GameCnt - 1];
    // Capturing a piece just interposed on an undefended square of the line.
    if (GameCnt > 1 && defenderMove.capturedKind == 0 && moveTo(defenderMove.move) == x && sweep[board[x]] &&
        (estimate.guards == 0 || (estimate.guards == 0x101 && estimate.backed))) {
        genOrder = GameCnt > 2 && moveTo(GameList[GameCnt - 2].move) == f ? -3 : -2;
        undoMoveLight(genSide, f, t, ck, cs);
        return keepCandidate(0, 0, 1, genOrder);
    }
    genPn = estimate.pn;
    // Mates only beyond the refinement limit: a check less likely to mate in time.
    if (g_beyondLimit) genPn += kBeyondLimitPn;
    if (reached(genPn, global_pn)) {
        if (genPn < g_pnbak || g_bstmv == 0) {
            g_pnbak = genPn;
            g_bstmv = m;
        }
        g_dnbak = pnAdd(g_dnbak, 1);
        return reject();
    }
    undoMoveLight(genSide, f, t, ck, cs);
    if (isDropFrom(f)) {
        const int kind = droppedKind(f);
        if (kind == LANCE || kind == BISHOP || kind == ROOK) genOrder = int16_t(kingDistance(x, genOppKing));
    } else if (cs != kNoSide) {
        genOrder = -1;
    }
    return keepCandidate(-kInfinite, genPn, 1, genOrder);
}

void prepareSimulationHints() {
    simHint[0] = simHint[1] = 0;
    uint64_t hand;
    int16_t value;
    PnDn pn, dn;
    if (ttLookup(0, hand, value, pn, dn) && pn == 0) simHint[0] = PV;
    const uint64_t savedKey = hashkey, savedBoard = hashbd, savedHand = capbit;

    // The position before the capture, without the captured piece.
    const int mf = sim_black_move >> 8, mt = sim_black_move & 0xFF, mx = mt & 0x7F;
    const int k = sim_black_piece;
    if (mt & kPromoteBit) {
        hashMovePiece(0, k, mx, -1);
        hashMovePiece(0, unpromoted[k], -1, mf);
    } else {
        hashMovePiece(0, k, mx, mf);
    }
    if (ttLookup(0, hand, value, pn, dn) && pn == 0) {
        uint16_t h = PV;
        if (moveFrom(h) == mf) h = uint16_t(mx << 8 | ((h & 0xFF) & ((mt & kPromoteBit) ? 0x7F : 0xFF)));
        simHint[1] = h;
    }
    hashkey = savedKey;
    hashbd = savedBoard;
    capbit = savedHand;
}
