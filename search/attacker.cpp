// The attacker's OR node: proved as soon as one check leads to a proved
// position, disproved when every check is disproved.
#include "movegen/movegen.h"
#include "position/attacks.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "report/report.h"
#include "search/search.h"
#include "search/tt.h"
#include "solver/state.h"

namespace {

// The proof hand before the check, from the one after it.
HandCode handBeforeCheck(HandCode after, const TreeEntry& e, int capturedKind) {
    if (isDropFrom(e.from)) return handAdd(after, droppedKind(e.from));
    const int u = unpromoted[capturedKind];
    if (u < PAWN || u > ROOK) return after;
    if (u == PAWN && (after & kPawnField) == 0) return after;
    return handRemove(after, u);
}

}  // namespace

int16_t searchAttacker(int16_t th, int16_t& pn, int16_t& dn, uint64_t& hand) {
    // Step 1. Clock and stop request.
    if (nodeMustReturn(th, pn, dn, hand)) return 0;

    // Step 2. The table.
    if (ttLookup(0, hand, score, pn, dn)) {
        if (pn == 0) return int16_t(score + kPlyScore * (GamePly - 1));
        int16_t result;
        if (tableEndsNode(th, pn, dn, result)) return result;
    }

    // Step 3. Generate the checks.
    score = -kInfinite;
    global_pn = th;
    g_pnbak = kInfinite;
    g_dnbak = 0;
    g_score = 0;
    g_bstmv = 0;
    droppawnmate = 0;
    generateMoves(0, GamePly);
    if (treeFull) return leaveUnsolved(th, pn, dn, hand);
    hand = droppawnmate == 1 ? MarkDropPawn : 0;
    NodeExp++;
    pn = g_pnbak;
    dn = g_dnbak;
    uint16_t bestMove = g_bstmv;
    const int first = TrPnt[GamePly], last = TrPnt[GamePly + 1];
    if (first == last) return int16_t(g_score + 1);

    // Step 4. Mark the position as on the current path.
    ttStore(0, capbit | MarkOnPath, 0, GameCnt == 0 ? kInfinite : th, 0, entryMove(Tree[first]));

    // Step 5. Search the most promising check until proved or over the threshold.
    bool reselect = true, lastPass = false, proved = false;
    TreeEntry* best = &Tree[first];
    int16_t ck = 0, cs = kNoSide;
    uint64_t childHand = 0;
    int g = 0;
    for (;;) {
        int t = th;
        if (reselect) {
            int second = kInfinite;
            best = &Tree[first];
            for (int i = first + 1; i < last; i++) {
                TreeEntry& e = Tree[i];
                if (e.pn < best->pn || (e.pn == best->pn && e.order < best->order)) {
                    second = best->pn;
                    best = &e;
                } else if (e.pn < second) {
                    second = e.pn;
                }
            }
            if (best->pn >= th) break;
            if (th < second + 1) {
                lastPass = true;
            } else if (best->order != -2) {
                t = second + 1 < 1 ? 1 : second + 1;
            }
            doMove(0, *best, ck, cs);
        }
        best->score = searchDefender(int16_t(t), best->pn, best->dn, childHand);
        undoMove(0, *best, ck, cs);
        if (best->pn == 0) {
            proved = true;
            break;
        }
        if (childHand & MarkDropPawn) hand |= MarkDropPawn;

        // A promoting check refuted through the pawn-drop rule is tried unpromoted.
        const int fromKind = isDropFrom(best->from) ? 0 : board[best->from];
        if ((best->to & kPromoteBit) &&
            (fromKind == BISHOP || fromKind == ROOK ||
             (fromKind == PAWN && mayStayUnpromoted(0, best->to & 0x7F, PAWN))) &&
            (childHand & MarkDropPawn) && sougyoku == 0 && best->pn >= th) {
            best->to &= 0x7F;
            doMove(0, *best, ck, cs);
            if (isAttacked(PieceList[1][0], 0)) {
                if (best->pn < pn) {
                    pn = best->pn;
                    bestMove = entryMove(*best);
                }
                best->pn = 1;
                reselect = false;
                continue;
            }
            undoMove(0, *best, ck, cs);
            best->to |= kPromoteBit;
        }
        if (lastPass || flag.stop) break;
        reselect = true;
    }

    if (proved) {
        // Step 6. The proof hand before the check.
        hand = handBeforeCheck(childHand & kHandMask, *best, ck) | (childHand & MarkFutile);
        pn = 0;
        dn = kInfinite;
        bestMove = entryMove(*best);
        g = best->score;
    } else {
        // Step 7. Aggregate the unproved node.
        for (int i = first; i < last; i++) {
            const TreeEntry& e = Tree[i];
            if (e.pn < pn) pn = e.pn;
            dn = int16_t(dn + e.dn < 32699 ? dn + e.dn : 32699);
            if (e.score > g) {
                g = e.score;
                bestMove = entryMove(e);
            }
        }
        if (pn < 1) pn = 1;
    }

    // Step 8. Store and return.
    if (flag.stop) {
        ttStore(0, capbit, int16_t(g), 1, 1, 0);
        return int16_t(g + 1);
    }
    int result, value;
    if (pn != 0) {
        value = g;
        result = g + 1;
    } else {
        uint64_t w;
        int16_t v, p, d;
        ttLookup(0, w, v, p, d);
        result = dominant == 1 ? kDominantScore : g;
        value = result - kPlyScore * (GamePly - 1);
    }
    score = int16_t(value);
    ttStoreResult(0, capbit | (hand & (MarkDropPawn | MarkFutile)), int16_t(value), pn, dn, bestMove);
    if (pn == 0 && global_domi == 1 && hand != capbit)
        ttStore(0, hand, int16_t(value + handExcess(capbit, hand)), pn, dn, bestMove);
    return int16_t(result);
}
