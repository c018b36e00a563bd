// The defender's AND node: proved when every evasion leads to a proved
// position, with the mate-problem rules: the longest defence counts, a mate
// by a pawn drop does not, a futile interposition is never the longest
// defence, and in both-kings problems a pawn drop that would mate the
// attacker's king is replaced by another piece.
#include <algorithm>

#include "movegen/movegen.h"
#include "search/expand.h"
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
// its square: this node's proof may show the drop futile.
bool futileInterposition() { return checkCapturedDroppedPiece(GameCnt); }

// A proof with this hand holds fewer pieces of the kind than the attacker
// has: the mate goes on without one of them.
inline bool proofSparesPiece(uint64_t proofHand, int kind) { return ((capbit ^ proofHand) & capture[kind]) != 0; }

// At a node reached by capturing a dropped piece: a proof with this hand
// spares the captured kind, so the mate went on without the piece. A proof
// that needs the piece shows no futility, whichever thread found it and
// whenever.
bool proofSparesCaptured(uint64_t proofHand) {
    return proofSparesPiece(proofHand, unpromoted[GameList[GameCnt].capturedKind]);
}

// At a node reached by capturing a dropped piece: the defence s was also an
// answer to the check before the drop, when the capturing piece stood on its
// square before the capture and the drop's square was empty. A defence that
// only the capture makes possible (a recapture by the king, a square that the
// capturing piece no longer covers) is no part of the mate as it went
// without the drop.
bool hadWithoutInterposition(const TreeEntry& s) {
    if (isDropFrom(s.from)) return true;  // another drop on the line
    const Move capture = GameList[GameCnt].move;
    const int mf = moveFrom(capture), x = moveTo(capture), t = s.to & 0x7F;
    if (t == mf) return true;  // takes the checker where it stood
    // A slider's way through the capturing piece's square was blocked then.
    const int fr = rowOf(s.from), fc = colOf(s.from), tr = rowOf(t), tc = colOf(t), mr = rowOf(mf), mc = colOf(mf);
    const int dr = tr - fr, dc = tc - fc;
    if ((dr == 0 || dc == 0 || dr == dc || dr == -dc) && (dr * (mc - fc) == dc * (mr - fr)) &&
        (mr - fr) * (mr - tr) + (mc - fc) * (mc - tc) < 0 && s.from != PieceList[1][0])
        return false;
    const int16_t onX = board[x], onMf = board[mf], colourX = color[x], colourMf = color[mf];
    const int16_t indexX = Pindex[x];  // a move to x overwrites it, and its undo does not put it back
    board[x] = EMPTY;
    color[x] = kNoSide;
    board[mf] = int16_t((capture & kPromoteBit) ? unpromoted[onX] : onX);
    color[mf] = 0;
    const int king = s.from == PieceList[1][0] ? t : PieceList[1][0];
    int16_t ck, cs;
    doMoveLight(1, s.from, s.to, ck, cs);
    const bool legal = !isAttacked(king, 0);
    undoMoveLight(1, s.from, s.to, ck, cs);
    board[x] = onX;
    color[x] = colourX;
    board[mf] = onMf;
    color[mf] = colourMf;
    if (t == x) Pindex[x] = indexX;
    return legal;
}

// The budget of a search of its own, whether a mate goes on without a
// captured piece where the proof found needed it: as many expansions as that
// proof took, and at least kOwnSearchMinimum, inside the budget of any such
// search around it. Where there is no such mate, a search without a budget
// can run as long as a whole problem (zukou-008 and 037 then found no mate
// within 60 s). Its nodes store nothing when the budget ends: storing them
// as open with (1, 1), as a stopped search does, took zukou-037's first mate
// out of reach. docs/tuning.md has the measurements.
constexpr int64_t kOwnSearchMinimum = 1000;
struct OwnSearchBudget {
    int64_t outer;
    explicit OwnSearchBudget(int64_t spent) : outer(ownSearchLimit) {
        const int64_t limit = NodeExp + std::max(spent, kOwnSearchMinimum);
        ownSearchLimit = outer != 0 && outer < limit ? outer : limit;
    }
    ~OwnSearchBudget() {
        // Its own budget ends the search here; the budget of one around it ends that one too.
        if (stopCause == kOwnSearchSpent && (outer == 0 || NodeExp < outer)) stopCause = kRunOn;
        ownSearchLimit = outer;
    }
};

// The first kind after `after` that the defender holds and may drop on the square, 0 if none.
int nextDropKind(int after, int sq) {
    for (int k = after + 1; k <= ROOK; k++)
        if (Captured[1][k] > 0 && isDropLegal(k, 1, sq)) return k;
    return 0;
}

inline int attackerHandPenalty() { return capbit == 0 ? 0 : -kPieceScore * handPieces(0); }

// The interposition drops of a defender node: mated (by a proof that starts
// with the capture of the dropped piece or not), or not mated within the
// refinement limit but by their capture beyond it (the value is that mate's).
// They are weighed once the node's other defences are known.
enum DropState : uint8_t { kProved, kByCapture, kBeyondLimit, kWeighed };
struct DropsSeen {
    static constexpr int kCapacity = kMaxInterpositionDrops;
    uint16_t move[kCapacity];
    int16_t value[kCapacity];
    uint8_t state[kCapacity];
    int count = 0;
    // False when there is no room left.
    bool add(uint16_t m, int v, DropState st) {
        if (count == kCapacity) return false;
        move[count] = m;
        value[count] = int16_t(v);
        state[count] = st;
        count++;
        return true;
    }
};

// The searches that weigh a drop: complete, under the mate-score limit given
// (from the root), the lookups passing over proofs beyond the limit as while
// refining.
struct WeighingSearch {
    SearchLimit limit;
    uint8_t refining;
    uint8_t walking;
    explicit WeighingSearch(int limitScore)
        : limit(swapSearchLimit({int16_t(limitScore), 1})), refining(InHenbetsu), walking(lineWalk) {
        if (InHenbetsu == 0) InHenbetsu = 1;
        lineWalk = 0;
    }
    ~WeighingSearch() {
        InHenbetsu = refining;
        lineWalk = walking;
        swapSearchLimit(limit);
    }
};

// After the drop m, the mate score of a mate that starts with the capture of
// the dropped piece, within the limit given; 0 if there is none.
int captureMateAfter(uint16_t m, int limitScore, int freeEntry) {
    const TreeEntry e = entryOf(m);
    int16_t ck, cs;
    doMove(1, e, ck, cs);
    const int value = captureMatesWithin(limitScore, moveTo(m), freeEntry);
    undoMove(1, e, ck, cs);
    return value;
}

// After the defence m, the attacker mates within the limit given.
bool matedWithin(uint16_t m, int limitScore, int freeEntry) {
    const TreeEntry e = entryOf(m);
    int16_t ck, cs;
    doMove(1, e, ck, cs);
    PnDn pn = 1, dn = 1;
    uint64_t hand = 0;
    {
        const WeighingSearch search(limitScore);
        TrPnt[GamePly] = int16_t(freeEntry);
        searchAttacker(kPnMax, kPnMax, pn, dn, hand);
    }
    undoMove(1, e, ck, cs);
    return pn == 0;
}

// Weighs the node's drops against its other defences, the longest of which
// is d with bestMove, or the mate here when there is none: base. A drop is
// futile when its capture mates within two plies of base, with at least as
// many pieces left in the attacker's hand. As base is a length found, which
// may be longer than the shortest, the drop is futile only when the longest
// defence is not mated faster than that either. A drop proved mated within
// the limit of the search counts all the same where there are other
// defences: it lasts no longer than the limit, and a search under a lower
// limit finds it beyond that and weighs it then. The longest drop that is
// not futile becomes the longest defence if it is longer. Returns a drop not
// mated within the limit that is not futile either, which refutes the node;
// else 0. The searches put their moves in Tree from freeEntry on.
uint16_t weighDrops(DropsSeen& drops, int& d, uint16_t& bestMove, int freeEntry) {
    const int base = d, within = base + 2 * kPlyScore;
    const uint16_t baseMove = bestMove;
    const bool weighing = baseMove == 0;
    // The drop whose capture mates with the mate score c is futile.
    auto futile = [&](int c) {
        if (c == 0 || c > within) return false;
        return baseMove == 0 || !matedWithin(baseMove, c - 2 * kPlyScore - 1, freeEntry);
    };
    for (int j = 0; j < drops.count && !stopCause; j++)
        if (drops.state[j] == kBeyondLimit && !futile(drops.value[j])) return drops.move[j];
    while (!stopCause) {
        int best = -1;
        for (int j = 0; j < drops.count; j++)
            if (drops.state[j] <= kByCapture && (best < 0 || drops.value[j] > drops.value[best])) best = j;
        if (best < 0) return 0;
        const uint16_t m = drops.move[best];
        const int v = drops.value[best];
        const bool captured = drops.state[best] == kByCapture;
        drops.state[best] = kWeighed;
        if (bestMove != 0 && (v < d || (v == d && defencePreferred(entryOf(m), bestMove) == 0))) return 0;
        // The proof may be longer than the capture's mate: refinement asks the capture.
        if (weighing &&
            futile(captured && v <= within ? v : InHenbetsu != 0 ? captureMateAfter(m, within, freeEntry) : 0))
            continue;
        d = v;
        bestMove = m;
        return 0;
    }
    return 0;
}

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
            // A proof with fewer of the captured kind in hand: the mate went on without it.
            if (futileInterposition() && proofSparesCaptured(hand)) hand |= MarkFutile;
            return int16_t(score + kPlyScore * (GamePly - 1));
        }
        int16_t result;
        if (tableEndsNode(th, thDn, pn, dn, result)) return result;
    }
    // Refinement, where only a mate right here would fit: with no proof in
    // the table, any legal evasion but a drop disproves the node, so the
    // evasions need no look-ups and no estimates. A drop may be futile.
    if (onlyMatedHere && InHenbetsu != 0 && hasBoardEvasion()) {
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
    uint16_t bestMove = 0, refutation = 0;
    int d = 0, first = 0, last = 0, i = 0;
    bool futile = true;
    PathMark onPath;
    PnDn pnSum = 0, dnNode = kPnInfinite;
    // The interposition drops, weighed against the other defences once every
    // evasion is searched (see weighDrops); the longest one proved in the
    // table is the first of them.
    DropsSeen drops;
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
        drops.count = 0;
        if (g_dropMove != 0)
            drops.add(g_dropMove, g_dropScore + kPlyScore * GamePly, g_dropCaptured ? kByCapture : kProved);

        // Step 5. No evasion listed: every one is proved in the table, or none is legal.
        if (first == last) {
            if (weighDrops(drops, d, bestMove, last) != 0 || stopCause) return leaveUnsolved(th, pn, dn, hand);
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
            if (futile && futileInterposition() && proofSparesCaptured(gcap) &&
                (bestMove == 0 || hadWithoutInterposition(entryOf(bestMove))))
                hand |= MarkFutile;
            return int16_t(d);
        }
        if (onlyMatedHere) {
            // Only drops that prove futile can leave the node mated right here.
            bool onlyDrops = bestMove == 0;
            for (int j = first; j < last && onlyDrops; j++) onlyDrops = isDropFrom(Tree[j].from);
            if (!onlyDrops) return disprovedByLimit(pn, dn, hand);
        }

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
            // The check before s captured a piece just dropped on X: s is simulated
            // if the defender had it before the drop too; if not, the drop counts.
            const bool simulated = simulation && muda_piece == 0 && futileInterposition() &&
                                   hadWithoutInterposition(s);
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
            const bool drop = isDropFrom(s.from);
            const int X = moveTo(GameList[GameCnt - 1].move);
            bool captured = false, beyondLimit = false;
            if (simulated) {
                // Simulate that the attacker never got the interposed piece: with
                // hints, the attacker plays only moves of related proofs; without,
                // the position with the piece out of its hand is searched as any
                // other. The mate score is that of the mate with the piece kept in
                // hand, one piece more left.
                const GameRecord& check = GameList[GameCnt - 1];
                const int e = unpromoted[check.capturedKind];
                const auto simulate = [&](PnDn simTh, PnDn simThDn, PnDn& simPn, PnDn& simDn, uint64_t& simHand,
                                          bool hinted) {
                    sim_black_move = check.move;
                    sim_black_piece = uint16_t(board[X]);
                    Captured[0][e]--;
                    Captured[1][e]++;
                    hashMovePiece(0, e, kDropBase0 + e, -1);
                    muda_piece = hinted ? int16_t(e) : 0;
                    // Without a limit: whether the mate needs the piece must not
                    // depend on the limit of the pass, or a wider pass finds futile
                    // what a narrower one counts as a defence lasting beyond it.
                    const SearchLimit limit = swapSearchLimit(kNoSearchLimit);
                    const int16_t value = searchAttacker(simTh, simThDn, simPn, simDn, simHand);
                    swapSearchLimit(limit);
                    hashMovePiece(0, e, -1, kDropBase0 + e);
                    Captured[0][e]++;
                    Captured[1][e]--;
                    muda_piece = 0;
                    return int16_t(value - kPieceScore);
                };
                s.score = simulate(t, tDn, s.pn, s.dn, childHand, true);
                bool withoutPiece = s.pn == 0;
                if (!withoutPiece) {
                    const bool simulationOpen = s.dn != 0;
                    const int64_t before = NodeExp;
                    s.score = searchAttacker(t, tDn, s.pn, s.dn, childHand);
                    if (s.pn == 0 && simulationOpen && !proofSparesPiece(childHand, e) && !stopCause) {
                        // The proof found needs the piece, and the simulation
                        // stopped at its thresholds: a mate that goes on without
                        // the piece may still exist. A search of its own asks, so
                        // that the verdict rests on the position rather than on
                        // which of its proofs came first.
                        PnDn simPn = 1, simDn = 1;
                        uint64_t simHand = 0;
                        int16_t value;
                        {
                            const OwnSearchBudget budget(NodeExp - before);
                            value = simulate(kPnMax, kPnMax, simPn, simDn, simHand, false);
                        }
                        withoutPiece = simPn == 0 && !stopCause;
                        if (withoutPiece) {
                            s.score = value;
                            childHand = simHand;
                        }
                    }
                    if (!withoutPiece) futile = futile && proofSparesPiece(childHand, e);
                }
                if (withoutPiece && depthLimitOn == 1 && s.score > MaxSearchDepth) beyondLimitInSimulation = true;
            } else {
                s.score = searchAttacker(t, tDn, s.pn, s.dn, childHand);
                futile = false;
            }
            const int16_t childDependence = pathDependence;
            const uint8_t childLimited = limitDependent;
            if (drop && !(childHand & MarkFutile)) {
                captured = s.pn == 0 && proofCaptures(s.to & 0x7F);
                beyondLimit = s.dn == 0 && childLimited && depthLimitOn == 1;
            }
            undoMove(1, s, ck, cs);
            // A drop not mated within the limit may still be futile, if its capture
            // mates within two plies of the other defences, which the limit bounds:
            // the node goes on as if it were mated, and weighs it in the end.
            const int captureMate =
                beyondLimit ? captureMateAfter(entryMove(s), MaxSearchDepth + 2 * kPlyScore, last) : 0;
            const bool pending = captureMate != 0 && drops.add(entryMove(s), captureMate, kBeyondLimit);

            if (s.pn != 0 && !pending) {
                if (s.dn == 0) {
                    if (childDependence < dependence) dependence = childDependence;
                    limited |= childLimited;
                }
                if (childHand & MarkDropPawn) hand |= MarkDropPawn;
                if (stopCause) break;
                continue;  // refuted, or over its share of the thresholds: choose again
            }
            // Proved (or pending). A drop whose refutation shows it futile is
            // never the longest defence; the other drops are weighed in the end.
            if (pending) {
                s.pn = 0;
                hand = handUnion(hand, capbit);  // the capture's proof hand is not known
            } else {
                hand = handUnion(hand, childHand);
                const bool counts = drop ? !(childHand & MarkFutile) &&
                                               !drops.add(entryMove(s), s.score, captured ? kByCapture : kProved)
                                         : true;
                if (counts && (bestMove == 0 || s.score > d || (s.score == d && defencePreferred(s, bestMove) == 1))) {
                    d = s.score;
                    bestMove = entryMove(s);
                }
            }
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
        // A drop not futile after all refutes the node (within the limit).
        if (i == last && !stopCause) {
            refutation = weighDrops(drops, d, bestMove, last);
            if (refutation != 0) limited = 1;
        }
        // The node's proof shows the interposition before it futile when its
        // best defence (none, or one that the futility test passes) was
        // proved as the simulation demands, and no defence known mated in
        // the table needs the captured piece.
        if (i == last)
            futile = futileInterposition() && refutation == 0 && (bestMove == 0 || futile) && proofSparesCaptured(hand);
        if (!(i == last && !futile && beyondLimitInSimulation && simulation && !stopCause)) break;
    }

    // Step 7. Store and return.
    if (stopCause) {
        if (stopCause != kAbandoned && stopCause != kOwnSearchSpent) ttStore(1, capbit, int16_t(d), 1, 1, 0);
        return int16_t(d + 1);
    }
    uint64_t stored;
    int value, result;
    if (i == last && refutation == 0) {
        pn = 0;
        dn = kPnInfinite;
        hand = defenderProofHand(hand);
        stored = capbit | (hand & MarkDropPawn) | (futile ? MarkFutile : 0);
        value = d - kPlyScore * (GamePly - 1);
        result = d;
    } else if (i == last) {
        pn = kPnInfinite;
        dn = 0;
        bestMove = refutation;
        stored = capbit | (hand & MarkDropPawn);
        value = budgetHere();
        result = d + 1;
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

int captureMatesWithin(int limitScore, int x, int freeEntry) {
    uint16_t mate = 0;
    int value = 0;
    {
        // The checks are generated under the limit too: a disproof under the
        // narrower limit of the running search does not fold one away.
        const WeighingSearch search(limitScore);
        global_pn = kPnMax;
        g_pnbak = kPnInfinite;
        g_dnbak = 0;
        g_score = 0;
        droppawnmate = 0;
        TrPnt[GamePly] = int16_t(freeEntry);
        generateMoves(0, GamePly);
        for (int j = TrPnt[GamePly]; j < TrPnt[GamePly + 1] && mate == 0 && !stopCause; j++) {
            const TreeEntry c = Tree[j];
            if ((c.to & 0x7F) != x) continue;
            int16_t ck, cs;
            doMove(0, c, ck, cs);
            PnDn pn = 1, dn = 1;
            uint64_t hand = 0;
            value = searchDefender(kPnMax, kPnMax, pn, dn, hand);
            undoMove(0, c, ck, cs);
            if (pn == 0) mate = entryMove(c);
        }
    }
    if (mate == 0) return 0;
    // The mate is a proof of this position, whatever the limit.
    ttStore(0, capbit, int16_t(value - kPlyScore * (GamePly - 1)), 0, kPnInfinite, mate);
    return value;
}

void takeDropIfItCounts(int freeEntry) {
    if (g_dropMove == 0) return;
    const int rel = kPlyScore * GamePly;  // the children's values are measured from here
    DropsSeen drops;
    drops.add(g_dropMove, g_dropScore + rel, g_dropCaptured ? kByCapture : kProved);
    uint16_t bestMove = g_bstmv;
    const int16_t value = score;
    int d = bestMove != 0 ? value + rel : kPlyScore * GameCnt + attackerHandPenalty();
    weighDrops(drops, d, bestMove, freeEntry);
    // The searches of the weighing leave their own results in these.
    g_bstmv = bestMove;
    score = bestMove != 0 ? int16_t(d - rel) : value;
}

bool dropOnlyDelaysMate(uint16_t m, int freeEntry) {
    const int mateHere = kPlyScore * GameCnt + attackerHandPenalty();
    return captureMateAfter(m, mateHere + 2 * kPlyScore, freeEntry) != 0;
}
