// The defender's AND node: proved when every evasion leads to a proved
// position, with the mate-problem rules: the longest defence counts, a mate
// by a pawn drop does not, a futile interposition is never the longest
// defence, and in both-kings problems a pawn drop that would mate the
// attacker's king is replaced by another piece.
#include "movegen/movegen.h"
#include "position/attacks.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "report/report.h"
#include "search/defence.h"
#include "search/search.h"
#include "search/tt.h"
#include "solver/state.h"

namespace {

inline int16_t min16(int a, int b) { return int16_t(a < b ? a : b); }

// The check that led here captured a piece the defender had just placed on
// its square without capturing, and the defence m (0 for none) is futile-marked
// by futilityTest.
bool futileInterposition(uint16_t m) {
    if (GameCnt < 2) return false;
    const GameRecord& previous = GameList[GameCnt - 1];
    const int X = moveTo(GameList[GameCnt].move);
    if (previous.capturedKind != 0 || moveTo(previous.move) != X) return false;
    if (m == 0) return true;
    return moveTo(m) != X && moveTo(m) != moveFrom(previous.move) && futilityTest(m) == 1;
}

// The first kind after `after` that the defender holds and may drop on the square, 0 if none.
int nextDropKind(int after, int sq) {
    for (int k = after + 1; k <= ROOK; k++)
        if (Captured[1][k] > 0 && isDropLegal(k, 1, sq)) return k;
    return 0;
}

inline int attackerHandPenalty() { return capbit == 0 ? 0 : -kPieceScore * handPieces(0); }

}  // namespace

int16_t searchDefender(int16_t th, int16_t& pn, int16_t& dn, uint64_t& hand) {
    // Step 1. Clock and stop request.
    if (nodeMustReturn(th, pn, dn, hand)) return 0;

    // Step 2. Depth limit of the refinement passes.
    if (flag.depthLimit == 1 && (muda_piece == 0 || InHenbetsu != 0)) {
        const int r = attackerHandPenalty();
        if (kPlyScore * GameCnt + r >= MaxSearchDepth + 2 * kPlyScore) {
            pn = th;
            dn = Sdepth;
            hand = capbit;
            return int16_t(r);
        }
    }

    // Step 3. The table.
    if (ttLookup(1, hand, score, pn, dn)) {
        if (pn == 0) {
            if ((hand & kHandMask) != (capbit & kHandMask) && futileInterposition(PV)) hand |= MarkFutile;
            return int16_t(score + kPlyScore * (GamePly - 1));
        }
        int16_t result;
        if (tableEndsNode(th, pn, dn, result)) return result;
    }

    // Step 4. Generate the evasions.
    score = -kInfinite;
    eneed = 0;
    gcap = 0;
    g_bstmv = 0;
    global_pn = th;
    droppawnmate = 0;
    tumiagari = 1;
    const bool onRecordedLine = InHenbetsu != 0 && PrHash[GamePly] == hashbd2;
    if (onRecordedLine) MaxSearchDepth += 2 * kPlyScore;
    generateMoves(1, GamePly);
    if (onRecordedLine) MaxSearchDepth -= 2 * kPlyScore;
    if (treeFull) return leaveUnsolved(th, pn, dn, hand);
    hand = gcap | (droppawnmate == 1 ? MarkDropPawn : 0);
    NodeExp++;
    uint16_t bestMove = g_bstmv;
    int d = bestMove != 0 ? score + kPlyScore * GamePly : kPlyScore * GameCnt + attackerHandPenalty();
    const int first = TrPnt[GamePly], last = TrPnt[GamePly + 1];

    // Step 5. No evasion listed: every one is proved in the table, or none is legal.
    if (first == last) {
        hand = defenderProofHand(gcap);
        pn = 0;
        dn = kInfinite;
        if (bestMove != 0) {
            const int value = d - kPlyScore * (GamePly - 1);
            ttStore(1, capbit, int16_t(value), 0, kInfinite, bestMove);
            if (global_domi == 1 && hand != capbit)
                ttStore(1, hand, int16_t(value + handExcess(capbit, hand)), 0, kInfinite, bestMove);
        } else if (tumiagari == 1 && GameCnt >= 1 && moveFrom(GameList[GameCnt].move) == kDropBase0 + PAWN) {
            // Mate by a pawn drop is not allowed.
            pn = kInfinite;
            dn = 1;
            hand |= MarkDropPawn;
            return 0;
        }
        if (futileInterposition(bestMove)) hand |= MarkFutile;
        return int16_t(d);
    }

    // Step 6. Nothing to search when the evasions already exceed the threshold.
    pn = eneed;
    int16_t dnOut = kInfinite;
    bool futile = true;
    if (eneed >= th) {
        d = kInfinite;
        bestMove = 0;
        for (int i = first; i < last; i++) {
            const TreeEntry& e = Tree[i];
            if (e.pn < 1) continue;
            dnOut = min16(dnOut, e.dn);
            if (e.score < d) {
                d = e.score;
                bestMove = entryMove(e);
            }
        }
    } else {
        // Step 7. Mark the position as on the current path and search the evasions in turn.
        ttStore(1, capbit | MarkOnPath, 0, GameCnt == 0 ? kInfinite : th, 0, entryMove(Tree[first]));
        bool extend = false, keep = false;
        int16_t F = kInfinite;
        for (int i = first; i < last; i++) {
            if (!keep) F = selectDefence(i, last - 1);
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
                        keep = true;
                        i--;
                    } else if (i == last - 1) {
                        pn = 0;
                        dnOut = kInfinite;
                    }
                    continue;
                }
            }

            const int t = th - pn + s.pn;
            if (extend) MaxSearchDepth += 2 * kPlyScore;
            uint64_t childHand = 0;
            // The check before s captured a piece just interposed on X, and s goes elsewhere.
            const GameRecord& previous = GameList[GameCnt >= 3 ? GameCnt - 2 : 0];
            const int X = moveTo(GameList[GameCnt - 1].move);
            const bool simulate = muda_piece == 0 && GameCnt >= 3 && previous.capturedKind == 0 &&
                                  moveTo(previous.move) == X && (s.to & 0x7F) != X &&
                                  (s.to & 0x7F) != moveFrom(previous.move);
            if (simulate) {
                // Simulate that the attacker never got the interposed piece.
                const GameRecord& check = GameList[GameCnt - 1];
                const int e = unpromoted[check.capturedKind];
                sim_black_move = check.move;
                sim_black_piece = uint16_t(board[X]);
                sim_white_move = moveFrom(previous.move) <= 80 ? previous.move : 0;
                sim_white_piece = uint16_t(check.capturedKind);
                Captured[0][e]--;
                Captured[1][e]++;
                hashMovePiece(0, e, kDropBase0 + e, -1);
                muda_piece = int16_t(e);
                if (InHenbetsu != 0) MaxSearchDepth += 2 * kPlyScore;
                s.score = searchAttacker(int16_t(t), s.pn, s.dn, childHand);
                if (InHenbetsu != 0) MaxSearchDepth -= 2 * kPlyScore;
                hashMovePiece(0, e, -1, kDropBase0 + e);
                Captured[0][e]++;
                Captured[1][e]--;
                muda_piece = 0;
                if (s.pn == 0) {
                    s.score = int16_t(s.score - 2 * kPlyScore);  // two plies fewer without the interposition
                } else {
                    s.score = searchAttacker(int16_t(t), s.pn, s.dn, childHand);
                    futile = futile && ((capbit ^ childHand) & capture[e]) != 0;
                }
            } else {
                s.score = searchAttacker(int16_t(t), s.pn, s.dn, childHand);
                futile = false;
            }
            if (extend) MaxSearchDepth -= 2 * kPlyScore;
            else if (InHenbetsu != 0 && PrHash[GamePly] == hashbd2) extend = true;
            undoMove(1, s, ck, cs);
            pn = min16(th - t + s.pn, kInfinite);

            if (s.pn >= 1) {
                // Refuted: the node stays unproved.
                dnOut = min16(s.dn, F);
                if (childHand & MarkDropPawn) hand |= MarkDropPawn;
                bestMove = entryMove(s);
                d = s.score;
                break;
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

            // Similar evasions, made lazily: the unpromoted twin, the next drop kind.
            if (!isDropFrom(s.from) && (s.to & kPromoteBit) && mayStayUnpromoted(1, s.to & 0x7F, board[s.from])) {
                s.to &= 0x7F;
                s.pn = 0;
                keep = true;
                i--;
                continue;
            }
            if (isDropFrom(s.from)) {
                if (const int k = nextDropKind(droppedKind(s.from), s.to & 0x7F)) {
                    s.from = uint8_t(kDropBase1 + k);
                    s.pn = 0;
                    keep = true;
                    i--;
                    continue;
                }
            }
            if (i == last - 1) {
                pn = 0;
                dnOut = kInfinite;
            }
            if (flag.stop) {
                ttStore(1, capbit, int16_t(d), 1, 1, 0);
                return int16_t(d + 1);
            }
        }
    }

    // Step 8. Store and return.
    if (flag.stop) {
        ttStore(1, capbit, int16_t(d), 1, 1, 0);
        return int16_t(d + 1);
    }
    dn = dnOut;
    uint64_t stored;
    int value, result;
    if (pn == 0) {
        hand = defenderProofHand(hand);
        uint64_t w;
        int16_t v, p, dd;
        ttLookup(1, w, v, p, dd);
        if (dominant == 1) d = kDominantScore;
        stored = capbit | (hand & MarkDropPawn);
        if (futileInterposition(bestMove)) {
            if (bestMove == 0 || futile) {
                stored |= MarkFutile;
                futile = true;
            }
        } else {
            futile = false;
        }
        value = d - kPlyScore * (GamePly - 1);
        result = d;
    } else {
        stored = capbit | (hand & MarkDropPawn);
        value = d;
        result = d + 1;
    }
    score = int16_t(value);
    ttStoreResult(1, stored, int16_t(value), pn, dnOut, bestMove);
    if (pn == 0 && global_domi == 1 && hand != capbit)
        ttStore(1, hand, int16_t(value + handExcess(capbit, hand)), pn, dnOut, bestMove);
    if (pn == 0 && futile) hand |= MarkFutile;
    return int16_t(result);
}
