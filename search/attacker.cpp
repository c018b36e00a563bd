// The attacker's OR node: proved as soon as one check leads to a proved
// position, disproved when every check is disproved.
#include "search/expand.h"
#include "movegen/movegen.h"
#include "position/attacks.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "search/monitor.h"
#include "search/path.h"
#include "search/search.h"
#include "search/tt.h"
#include "search/state.h"

namespace {

// The proof hand before the check, from the one after it.
HandCode handBeforeCheck(HandCode after, const TreeEntry& e, int capturedKind) {
    if (isDropFrom(e.from)) return handAdd(after, droppedKind(e.from));
    const int u = unpromoted[capturedKind];
    if (u < PAWN || u > ROOK) return after;
    if (u == PAWN && (after & kPawnField) == 0) return after;
    return handRemove(after, u);
}

// A threshold less the part that the other children already use; an
// infinite threshold stays infinite.
inline PnDn thresholdShare(PnDn th, PnDn used, PnDn own) {
    if (th >= kPnMax) return kPnMax;
    const PnDn share = th - used + own;
    return share > 1 ? share : 1;
}

}  // namespace

int16_t searchAttacker(PnDn th, PnDn thDn, PnDn& pn, PnDn& dn, uint64_t& hand) {
    // Step 1. Clock and stop request; no mate within the limit can start here.
    if (nodeMustReturn(th, pn, dn, hand)) return 0;
    if (beyondLimit(1)) return disprovedByLimit(pn, dn, hand);

    // Step 2. The table.
    if (ttLookup(0, hand, score, pn, dn)) {
        if (pn == 0) return int16_t(score + kPlyScore * (GamePly - 1));
        int16_t result;
        if (tableEndsNode(th, thDn, pn, dn, result)) return result;
    }

    // Step 3. Generate the checks.
    score = -kInfinite;
    global_pn = th;
    g_pnbak = kPnInfinite;
    g_dnbak = 0;
    g_score = 0;
    g_bstmv = 0;
    droppawnmate = 0;
    generateMoves(0, GamePly);
    if (treeFull) return leaveUnsolved(th, pn, dn, hand);
    hand = droppawnmate == 1 ? MarkDropPawn : 0;
    NodeExp++;
    const PnDn foldedPn = g_pnbak, foldedDn = g_dnbak;
    int16_t dependence = g_dependence;  // of the disproved children
    uint8_t limited = g_limitDependent;
    uint16_t bestMove = g_bstmv;
    const int first = TrPnt[GamePly], last = TrPnt[GamePly + 1];
    if (first == last) {
        pn = foldedPn;
        dn = foldedDn;
        pathDependence = dependence;
        limitDependent = limited;
        return int16_t(g_score + 1);
    }

    // Step 4. The position is on the path while its checks are searched.
    PathMark onPath;
    onPath.set(0);

    // Step 5. Search the most promising check until the node is proved, or
    // its proof number reaches th, or its disproof number thDn.
    bool reselect = true, proved = false;
    TreeEntry* best = &Tree[first];
    int16_t ck = 0, cs = kNoSide;
    uint64_t childHand = 0;
    int g = 0;
    for (;;) {
        PnDn t = th, tDn = thDn;
        if (reselect) {
            PnDn second = kPnInfinite, dnSum = foldedDn;
            best = &Tree[first];
            for (int i = first; i < last; i++) {
                TreeEntry& e = Tree[i];
                dnSum = pnAdd(dnSum, e.dn);
                if (i == first) continue;
                if (e.pn < best->pn || (e.pn == best->pn && e.order < best->order)) {
                    second = best->pn;
                    best = &e;
                } else if (e.pn < second) {
                    second = e.pn;
                }
            }
            // A child known to be mated (pn below 0) is always taken.
            if (reached(best->pn, th) || (reached(dnSum, thDn) && best->pn > 0)) break;
            // Towards a disproof every check must fail anyway: each is searched to its end.
            if (best->order != -2 && !disproofFirst) t = siblingThreshold(second, th);
            tDn = thresholdShare(thDn, dnSum, best->dn);
            doMove(0, *best, ck, cs);
        }
        best->score = searchDefender(t, tDn, best->pn, best->dn, childHand);
        undoMove(0, *best, ck, cs);
        if (best->pn == 0) {
            proved = true;
            break;
        }
        if (best->dn == 0) {
            if (pathDependence < dependence) dependence = pathDependence;
            limited |= limitDependent;
        }
        if (childHand & MarkDropPawn) hand |= MarkDropPawn;

        // A promoting check refuted through the pawn-drop rule is tried unpromoted.
        // Only once it is disproved: its entry then stands for the unpromoted
        // check, and a promoting check not yet disproved must not be lost.
        const int fromKind = isDropFrom(best->from) ? 0 : board[best->from];
        reselect = true;
        if ((best->to & kPromoteBit) &&
            (fromKind == BISHOP || fromKind == ROOK ||
             (fromKind == PAWN && mayStayUnpromoted(0, best->to & 0x7F, PAWN))) &&
            (childHand & MarkDropPawn) && sougyoku == 0 && best->dn == 0) {
            best->to &= 0x7F;
            doMove(0, *best, ck, cs);
            if (isAttacked(PieceList[1][0], 0)) {
                best->pn = 1;
                best->dn = 1;
                reselect = false;
                continue;
            }
            undoMove(0, *best, ck, cs);
            best->to |= kPromoteBit;
        }
        if (stopCause) break;
    }

    if (proved) {
        // Step 6. The proof hand before the check.
        hand = handBeforeCheck(childHand & kHandMask, *best, ck) | (childHand & MarkFutile);
        pn = 0;
        dn = kPnInfinite;
        bestMove = entryMove(*best);
        g = best->score;
    } else {
        // Step 7. Aggregate the unproved node.
        pn = foldedPn;
        dn = foldedDn;
        for (int i = first; i < last; i++) {
            const TreeEntry& e = Tree[i];
            if (e.pn < pn) pn = e.pn;
            dn = pnAdd(dn, e.dn);
            if (e.score > g) {
                g = e.score;
                bestMove = entryMove(e);
            }
        }
        if (pn < 1) pn = 1;
        if (dn == 0) pn = kPnInfinite;
        clampUnsolved(th, thDn, pn, dn);
    }

    // Step 8. Store and return.
    if (stopCause) {
        if (stopCause != kAbandoned && stopCause != kOwnSearchSpent) ttStore(0, capbit, int16_t(g), 1, 1, 0);
        return int16_t(g + 1);
    }
    int result, value;
    if (pn != 0) {
        value = InHenbetsu != 0 && (dn != 0 || limited) ? budgetHere() : g;
        result = g + 1;
    } else {
        result = g;
        value = result - kPlyScore * (GamePly - 1);
    }
    score = int16_t(value);
    pathDependence = dn == 0 ? dependence : kNoDependence;
    limitDependent = dn == 0 && limited;
    ttStoreResult(0, capbit | (hand & (MarkDropPawn | MarkFutile)), int16_t(value), pn, dn, bestMove);
    if (pn == 0 && global_domi == 1 && hand != capbit)
        ttStore(0, hand, int16_t(value + handExcess(capbit, hand)), pn, dn, bestMove);
    pathDependence = dn == 0 ? dependence : kNoDependence;
    limitDependent = dn == 0 && limited;
    return int16_t(result);
}
