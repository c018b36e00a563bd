// The defender's AND node: proved when every evasion leads to a proved
// position, with the mate-problem rules: the longest defence counts, a mate
// by a pawn drop does not, a futile interposition is never the longest
// defence, and in both-kings problems a pawn drop that would mate the
// attacker's king is replaced by another piece.
#include "search/expand.h"
#include "movegen/movegen.h"
#include "position/attacks.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "search/monitor.h"
#include "search/path.h"
#include "search/defence.h"
#include "search/search.h"
#include "search/tt.h"
#include "search/state.h"

namespace {

// The defender's move before the last check dropped a piece on the square
// that the check then captured on.
bool checkCapturedDroppedPiece(int cnt) {
    if (cnt < 2) return false;
    const GameRecord& interposition = GameList[cnt - 1];
    return isDropFrom(moveFrom(interposition.move)) && interposition.capturedKind == 0 &&
           moveTo(interposition.move) == moveTo(GameList[cnt].move);
}

// The check that led here captured a piece the defender had just dropped on
// its square, and the defence m (0 for none) goes elsewhere.
bool futileInterposition(uint16_t m) {
    if (!checkCapturedDroppedPiece(GameCnt)) return false;
    return m == 0 || moveTo(m) != moveTo(GameList[GameCnt].move);
}

// The first kind after `after` that the defender holds and may drop on the square, 0 if none.
int nextDropKind(int after, int sq) {
    for (int k = after + 1; k <= ROOK; k++)
        if (Captured[1][k] > 0 && isDropLegal(k, 1, sq)) return k;
    return 0;
}

inline int attackerHandPenalty() { return capbit == 0 ? 0 : -kPieceScore * handPieces(0); }

}  // namespace

int16_t searchDefender(PnDn th, PnDn thDn, PnDn& pn, PnDn& dn, uint64_t& hand) {
    // Step 1. Clock and stop request.
    if (nodeMustReturn(th, pn, dn, hand)) return 0;

    // Step 2. The mate-score limit of refinement: a node mated here already
    // exceeds it, or only a mate right here would still fit.
    if (depthLimitOn == 1 && kPlyScore * GameCnt + attackerHandPenalty() > MaxSearchDepth)
        return disprovedByLimit(pn, dn, hand);
    const bool onlyMatedHere = beyondLimit(2);

    // Step 3. The table.
    const bool inTable = ttLookup(1, hand, score, pn, dn);
    longestDefence = g_beyondMove;
    if (inTable) {
        if (pn == 0) {
            if ((hand & kHandMask) != (capbit & kHandMask) && futileInterposition(PV)) hand |= MarkFutile;
            return int16_t(score + kPlyScore * (GamePly - 1));
        }
        int16_t result;
        if (tableEndsNode(th, thDn, pn, dn, result)) return result;
    }
    // Refinement, where only a mate right here would fit: with no proof in
    // the table, any legal evasion disproves the node, so the evasions need
    // no look-ups and no estimates.
    if (onlyMatedHere && InHenbetsu != 0 && hasLegalEvasion()) {
        NodeExp++;
        return disprovedByLimit(pn, dn, hand);
    }

    // Steps 4 to 6, twice at most: a node reached by capturing a dropped piece
    // first tries its defences without that piece in the attacker's hand. If
    // the interposition turns out not to be futile after all, while a limit
    // applies, the defences proved that way (perhaps beyond the limit, which
    // the simulation does not have) are searched again for real.
    int16_t dependence = kNoDependence;  // of the disproved evasions
    uint8_t limited = 0;
    uint16_t bestMove = 0;
    int d = 0, first = 0, last = 0, i = 0;
    bool futile = true;
    PathMark onPath;
    PnDn pnSum = 0, dnNode = kPnInfinite;
    for (bool simulation = true;; simulation = false) {
        // Step 4. Generate the evasions.
        score = -kInfinite;
        eneed = 0;
        gcap = 0;
        g_bstmv = 0;
        global_pn = th;
        droppawnmate = 0;
        tumiagari = 1;
        generateMoves(1, GamePly);
        if (treeFull) return leaveUnsolved(th, pn, dn, hand);
        hand = gcap | (droppawnmate == 1 ? MarkDropPawn : 0);
        NodeExp++;
        dependence = g_dependence;
        limited = g_limitDependent;
        bestMove = g_bstmv;
        d = bestMove != 0 ? score + kPlyScore * GamePly : kPlyScore * GameCnt + attackerHandPenalty();
        first = TrPnt[GamePly];
        last = TrPnt[GamePly + 1];

        // Step 5. No evasion listed: every one is proved in the table, or none is legal.
        if (first == last) {
            hand = defenderProofHand(gcap);
            pn = 0;
            dn = kPnInfinite;
            if (bestMove != 0) {
                const int value = d - kPlyScore * (GamePly - 1);
                ttStore(1, capbit, int16_t(value), 0, kPnInfinite, bestMove);
                if (global_domi == 1 && hand != capbit)
                    ttStore(1, hand, int16_t(value + handExcess(capbit, hand)), 0, kPnInfinite, bestMove);
            } else if (tumiagari == 1 && GameCnt >= 1 && moveFrom(GameList[GameCnt].move) == kDropBase0 + PAWN) {
                // Mate by a pawn drop is not allowed: the drop does not exist.
                pn = kPnInfinite;
                dn = 0;
                hand |= MarkDropPawn;
                return 0;
            }
            // A node searched again for real, its drop found not futile, keeps that verdict.
            if (futile && futileInterposition(bestMove)) hand |= MarkFutile;
            return int16_t(d);
        }
        if (onlyMatedHere) return disprovedByLimit(pn, dn, hand);

        // Step 6. Search the evasions: the most promising one (the smallest order,
        // then the smallest disproof number) until every one is proved, or the
        // sum of their proof numbers reaches th, or the chosen one's disproof
        // number thDn (or one is disproved).
        futile = true;
        bool keep = false, beyondLimitInSimulation = false;
        PnDn F = kPnInfinite;
        i = first;
        for (;;) {
            pnSum = 0;
            bool refuted = false;
            for (int j = i; j < last; j++) {
                pnSum = pnAdd(pnSum, Tree[j].pn);
                if (Tree[j].dn == 0) refuted = true;
            }
            if (i == last) break;
            if (!keep) F = selectDefence(i, last - 1);
            dnNode = refuted ? 0 : Tree[i].dn;
            if (reached(pnSum, th) || reached(dnNode, thDn) || refuted) break;
            onPath.set(1);  // on the path while its evasions are searched
            keep = false;
            TreeEntry& s = Tree[i];
            int16_t ck, cs;
            doMove(1, s, ck, cs);

            // Both kings: a pawn drop in front of the attacker's king that leaves it no reply.
            if (sougyoku == 1 && s.from == kDropBase1 + PAWN && (s.to & 0x7F) == PieceList[0][0] + 9) {
                droppawnblack = 1;
                generateMoves(0, GamePly);
                if (droppawnblack == 1) {
                    undoMove(1, s, ck, cs);
                    if (const int k = nextDropKind(PAWN, s.to & 0x7F)) {
                        s.from = uint8_t(kDropBase1 + k);
                        s.pn = 0;
                        s.dn = 1;
                        keep = true;
                    } else {
                        // No piece to drop instead: the drop is not a defence.
                        s.pn = 0;
                        s.dn = kPnInfinite;
                        i++;
                    }
                    continue;
                }
            }

            const PnDn t = th >= kPnMax ? kPnMax : th - pnSum + s.pn;
            // The selection may prefer an evasion over one with a smaller disproof
            // number (moves that count as one): the chosen one still gets room to grow.
            const PnDn bound = F > s.dn ? F : s.dn;
            const PnDn tDn = siblingThreshold(bound, thDn);
            uint64_t childHand = 0;
            // The check before s captured a piece just dropped on X, and s goes elsewhere.
            const int X = moveTo(GameList[GameCnt - 1].move);
            if (simulation && muda_piece == 0 && GameCnt >= 3 && checkCapturedDroppedPiece(GameCnt - 1) &&
                (s.to & 0x7F) != X) {
                // Simulate that the attacker never got the interposed piece.
                const GameRecord& check = GameList[GameCnt - 1];
                const int e = unpromoted[check.capturedKind];
                sim_black_move = check.move;
                sim_black_piece = uint16_t(board[X]);
                Captured[0][e]--;
                Captured[1][e]++;
                hashMovePiece(0, e, kDropBase0 + e, -1);
                muda_piece = int16_t(e);
                // Without a limit: whether the mate needs the piece must not
                // depend on the limit of the pass, or a wider pass finds futile
                // what a narrower one counts as a defence lasting beyond it.
                const SearchLimit limit = swapSearchLimit(kNoSearchLimit);
                s.score = searchAttacker(t, tDn, s.pn, s.dn, childHand);
                swapSearchLimit(limit);
                hashMovePiece(0, e, -1, kDropBase0 + e);
                Captured[0][e]++;
                Captured[1][e]--;
                muda_piece = 0;
                if (s.pn == 0) {
                    // The same mate holds with the piece kept in hand: one piece more is left.
                    s.score = int16_t(s.score - kPieceScore);
                    if (depthLimitOn == 1 && s.score > MaxSearchDepth) beyondLimitInSimulation = true;
                } else {
                    s.score = searchAttacker(t, tDn, s.pn, s.dn, childHand);
                    futile = futile && ((capbit ^ childHand) & capture[e]) != 0;
                }
            } else {
                s.score = searchAttacker(t, tDn, s.pn, s.dn, childHand);
                futile = false;
            }
            undoMove(1, s, ck, cs);

            if (s.pn != 0) {
                if (s.dn == 0) {
                    if (pathDependence < dependence) dependence = pathDependence;
                    limited |= limitDependent;
                }
                if (childHand & MarkDropPawn) hand |= MarkDropPawn;
                if (stopCause) break;
                continue;  // refuted, or over its share of the thresholds: choose again
            }
            // Proved. A non-capturing interposition whose refutation is futile is never the longest defence.
            const bool captures = board[s.to & 0x7F] != EMPTY;
            if (captures || !(childHand & MarkFutile) || s.from == PieceList[1][0]) {
                if (bestMove == 0 || s.score > d || (s.score == d && defencePreferred(s, bestMove) == 1)) {
                    d = s.score;
                    bestMove = entryMove(s);
                }
            }
            hand = handUnion(hand, childHand);
            s.dn = kPnInfinite;

            // Similar evasions, made lazily: the unpromoted twin, the next drop kind.
            if (!isDropFrom(s.from) && (s.to & kPromoteBit) && mayStayUnpromoted(1, s.to & 0x7F, board[s.from])) {
                s.to &= 0x7F;
                s.pn = 0;
                s.dn = 1;
                keep = true;
            } else if (isDropFrom(s.from)) {
                if (const int k = nextDropKind(droppedKind(s.from), s.to & 0x7F)) {
                    s.from = uint8_t(kDropBase1 + k);
                    s.pn = 0;
                    s.dn = 1;
                    keep = true;
                }
            }
            if (!keep) i++;
            if (stopCause) break;
        }
        // The node's proof shows the interposition before it futile when its
        // best defence (none, or one that the futility test passes) was
        // proved as the simulation demands.
        if (i == last) futile = futileInterposition(bestMove) && (bestMove == 0 || futile);
        if (!(i == last && !futile && beyondLimitInSimulation && simulation && !stopCause)) break;
    }

    // Step 7. Store and return.
    if (stopCause) {
        if (stopCause != kAbandoned) ttStore(1, capbit, int16_t(d), 1, 1, 0);
        return int16_t(d + 1);
    }
    uint64_t stored;
    int value, result;
    if (i == last) {
        pn = 0;
        dn = kPnInfinite;
        hand = defenderProofHand(hand);
        stored = capbit | (hand & MarkDropPawn) | (futile ? MarkFutile : 0);
        value = d - kPlyScore * (GamePly - 1);
        result = d;
    } else {
        // The evasion chosen to refute the check stands for the node. Evasions
        // estimated at pn 0 (futile-looking drops) are not proved yet either.
        pn = pnSum < 1 ? 1 : pnSum;
        dn = dnNode;
        const TreeEntry* r = &Tree[i];
        for (int j = i; j < last && dn == 0; j++)
            if (Tree[j].dn == 0) r = &Tree[j];
        bestMove = entryMove(*r);
        d = r->score;
        if (dn == 0) pn = kPnInfinite;
        clampUnsolved(th, thDn, pn, dn);
        stored = capbit | (hand & MarkDropPawn);
        value = InHenbetsu != 0 && (dn != 0 || limited) ? budgetHere() : d;
        result = d + 1;
    }
    score = int16_t(value);
    pathDependence = dn == 0 ? dependence : kNoDependence;
    limitDependent = dn == 0 && limited;
    ttStoreResult(1, stored, int16_t(value), pn, dn, bestMove);
    if (pn == 0 && global_domi == 1 && hand != capbit)
        ttStore(1, hand, int16_t(value + handExcess(capbit, hand)), pn, dn, bestMove);
    if (pn == 0 && futile) hand |= MarkFutile;
    pathDependence = dn == 0 ? dependence : kNoDependence;
    limitDependent = dn == 0 && limited;
    return int16_t(result);
}
