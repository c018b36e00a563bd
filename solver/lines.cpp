/*
 * Walks lines of moves on the one shared board, most of them read from or written back to the
 * transposition table. A walk looks up the position, makes the move found and swaps sides; a
 * second loop then takes the moves back in reverse order and, in some walks, stores each position
 * again. The moves sit in Tree, tmpb and tmpc, so an undo needs the same side, entry and index as
 * its make. Look-ups answer through globals such as PV and pnhash, which must be read before the
 * next look-up.
 */
#include "solver/lines.h"

#include <cstdio>

#include "movegen/movegen.h"
#include "search/expand.h"
#include "position/attacks.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/movement.h"
#include "search/defence.h"
#include "search/search.h"
#include "search/tt.h"
#include "search/monitor.h"
#include "search/path.h"
#include "search/state.h"
#include "solver/state.h"

TreeEntry* node;
int16_t tmpb[kPathSize];
int16_t tmpc[kPathSize];
int16_t thisValue;
PnDn pnhash;
PnDn dnhash;

int lookupLine(int side) { return ttLookup(side, cphash, thisValue, pnhash, dnhash); }

// A cheap test of ownership, hand count and promotable kind. It does not look at how the piece
// moves, at blockers or at checks; unplayable adds those.
bool isPlayable(int side, uint16_t m) {
    const int from = moveFrom(m), to = moveTo(m);
    if (to > 80 || color[to] == side || board[to] == KING) return false;
    if (isDropFrom(from)) {
        const int kind = droppedKind(from);
        // The range test on the origin comes before Captured is read, so kind is a valid index
        // there.
        return from >= dropBase(side) + PAWN && from <= dropBase(side) + ROOK && board[to] == EMPTY &&
               Captured[side][kind] > 0;
    }
    return color[from] == side && !(m & kPromoteBit && !canPromote(board[from]));
}

namespace {

// The piece on the move's origin reaches its destination.
bool reaches(int side, uint16_t m) {
    const int from = moveFrom(m), to = moveTo(m), k = board[from];
    const int t = ptype[side][k];
    const uint8_t* pos = nextpos[t][from];
    const uint8_t* dir = nextdir[t][from];
    // The tables chain the squares to visit, and the chain ends when it leads back to the origin.
    // A sweeping piece follows pos over empty squares and switches to dir at an occupied one, so
    // squares behind a blocker are skipped; other pieces follow dir only.
    for (int x = sweep[k] ? pos[from] : dir[from]; x != from;) {
        // Tested before the blocker check, so an occupied destination counts as reached. Callers
        // must rule out the side's own pieces themselves.
        if (x == to) return true;
        x = sweep[k] && color[x] == kNoSide ? pos[x] : dir[x];
    }
    return false;
}

// Why move m cannot be played by the side here as the k-th move of a
// solution line that has n moves, or nullptr when it can. The move is made
// when nullptr is returned.
const char* unplayable(int side, uint16_t m, int k, int n) {
    if (!isPlayable(side, m)) return "a move the position does not allow";
    const int from = moveFrom(m), to = moveTo(m);
    if (isDropFrom(from)) {
        if (!isDropLegal(droppedKind(from), side, to)) return "a drop the rules forbid";
        // Matters only for the last move: an earlier pawn drop is followed by a reply, so it did
        // not mate.
        if (side == 0 && droppedKind(from) == PAWN && k == n) return "a mate by a pawn drop";
    } else {
        const int kind = board[from];
        if (!reaches(side, m)) return "a move the piece cannot make";
        const bool zone = inPromotionZone(side, from) || inPromotionZone(side, to);
        if ((m & kPromoteBit) && !zone) return "a promotion outside the zone";
        if (!(m & kPromoteBit) && !mayStayUnpromoted(side, to, kind)) return "a piece left where it cannot move";
    }
    // Attacks on either king can only be judged with the move on the board, so both failures below
    // must take it back.
    makeLineMove(side, k - 1, k, m);
    const int ownKing = PieceList[side][0];
    // Side 0 has a king to protect only when sougyoku is 1; otherwise its test is skipped.
    if ((side == 1 || sougyoku == 1) && isAttacked(ownKing, side ^ 1)) {
        unmakeLineMove(side, k - 1, k);
        return "a move that leaves its own king in check";
    }
    if (side == 0 && !isAttacked(PieceList[1][0], 0)) {
        unmakeLineMove(side, k - 1, k);
        return "an attacker's move that gives no check";
    }
    return nullptr;
}

// The defender, in check, can still move a piece of the board without
// leaving its king attacked (a capture, a king move or a moved
// interposition). Drops are left out: after the last move of a solution only
// futile interpositions may remain.
bool defenderCanMoveAPiece() {
    // A scratch entry, so the line's moves in Tree stay untouched.
    TreeEntry e{};
    for (int from = 0; from < kSquares; from++) {
        if (color[from] != 1) continue;
        for (int to = 0; to < kSquares; to++) {
            if (color[to] == 1 || board[to] == KING) continue;
            // Trying the unpromoted form is enough: promoting the defender's own piece does not
            // change whether its king is attacked.
            const uint16_t m = uint16_t(from << 8 | to);
            if (!reaches(1, m)) continue;
            e.from = uint8_t(from);
            e.to = uint8_t(to);
            int16_t ck, cs;
            doMove(1, e, ck, cs);
            const bool legal = !isAttacked(PieceList[1][0], 0);
            undoMove(1, e, ck, cs);
            if (legal) return true;
        }
    }
    return false;
}

}  // namespace

const char* checkSolutionLine() {
    // The returned text lives in this buffer, so the next call may overwrite it.
    static char message[160];
    int n = 0;
    while (n < kMaxLineMoves && PrVar[n + 1] > 0) n++;
    if (n == 0) return "the line has no moves";
    if (n % 2 == 0) return "the line does not end with the attacker's move";
    const char* why = nullptr;
    // Counts the moves on the board. A move that unplayable rejects is already taken back, so the
    // final loop undoes just 1 to made.
    int made = 0;
    for (int k = 1; k <= n && !why; k++) {
        why = unplayable(lineMover(k), uint16_t(PrVar[k]), k, n);
        if (why) std::snprintf(message, sizeof message, "%s at ply %d", why, k);
        else made = k;
    }
    if (!why && defenderCanMoveAPiece()) {
        why = message;
        std::snprintf(message, sizeof message, "the defender can still move a piece after ply %d", n);
    }
    if (!why) {
        // Every drop left must be futile: taken, it leaves a mate at once. The
        // searches that show it run even when the time is up: the line is
        // often checked just because it is.
        const StopsSuspended running;
        uint16_t drops[kMaxInterpositionDrops];
        // No board move of the defender is legal at this point, so the list holds drops only and
        // its capacity need not cover board moves. Tree[n] is free as scratch, since the line's
        // moves occupy Tree[0] to Tree[n - 1].
        const int count = legalLineMoves(1, n, drops, kMaxInterpositionDrops);
        for (int i = 0; i < count && !why; i++) {
            if (dropOnlyDelaysMate(drops[i], n + 1)) continue;
            why = message;
            std::snprintf(message, sizeof message, "the defender can still drop a piece that holds after ply %d",
                          n);
        }
    }
    for (int k = made; k >= 1; k--) unmakeLineMove(lineMover(k), k - 1, k);
    return why ? message : nullptr;
}

int legalLineMoves(int side, int k, uint16_t* moves, int capacity) {
    int count = 0;
    // Passing kMaxLineMoves + 1 as the line length keeps the pawn-drop rule for a last move from
    // applying to these trials. Once capacity is reached, further moves are dropped silently.
    auto tryMove = [&](uint16_t m) {
        // Tried as move k + 1 of a longer line, so that it uses Tree[k].
        if (count < capacity && unplayable(side, m, k + 1, kMaxLineMoves + 1) == nullptr) {
            // A nullptr from unplayable means that the move is still made, so it is undone here
            // with the same entry and index.
            unmakeLineMove(side, k, k + 1);
            moves[count++] = m;
        }
    };
    for (int from = 0; from < kSquares; from++) {
        if (color[from] != side) continue;
        for (int to = 0; to < kSquares; to++) {
            tryMove(uint16_t(from << 8 | to));
            tryMove(uint16_t(from << 8 | to | kPromoteBit));
        }
    }
    for (int kind = PAWN; kind <= ROOK; kind++)
        if (Captured[side][kind] > 0)
            for (int to = 0; to < kSquares; to++) tryMove(uint16_t((dropBase(side) + kind) << 8 | to));
    return count;
}

// The entry and the index k are separate because the walks differ: extractSolution keeps move k in
// Tree[k - 1], while verifyProofLine, recordSolution and replaySolution keep it in Tree[k].
void makeLineMove(int side, int entry, int k, uint16_t m) {
    node = &Tree[entry];
    // The high byte is the origin or drop code, the low byte the destination: 10 << 8 | 20 is 2580
    // and splits back into 10 and 20.
    node->from = uint8_t(m >> 8);
    node->to = uint8_t(m);
    doMove(side, *node, tmpb[k], tmpc[k]);
}

void unmakeLineMove(int side, int entry, int k) {
    node = &Tree[entry];
    undoMove(side, *node, tmpb[k], tmpc[k]);
}

int extractSolution() {
    int k = 1, s = 0;
    // The look-up must come first, as it fills the pnhash and PV that the later conditions read.
    while (k <= kMaxLineMoves && lookupLine(s) && pnhash == 0 && PV != 0 && isPlayable(s, PV)) {
        PrVar[k] = int16_t(PV);
        makeLineMove(s, k - 1, k, PV);
        s ^= 1;
        k++;
    }
    const int n = k - 1;
    // With n at its maximum of kPathSize - 2, the terminator lands on index kPathSize - 1, the
    // last one.
    PrVar[n + 1] = kLineEnd;
    for (int j = n; j >= 1; j--) unmakeLineMove(lineMover(j), j - 1, j);
    return n;
}

int verifyProofLine(int base, int16_t& value, PnDn& pn) {
    const int16_t startValue = value;
    int changed = 0;
    bool matching = global_mode == 0;
    int deviation = 0;
    bool cycle = false;
    lineWalk = 1;

    // Forward walk along the stored moves.
    int i = base + 1, s = lineMover(base + 1);
    // At the top of each round i - 1 moves are made, and i is both the ply and the Tree entry of
    // the next one. Every exit is a break, so the backward walk and the reset of lineWalk are
    // always reached.
    for (;;) {
        uint16_t m;
        if (lookupLine(s)) {
            // A repetition is no proof, and the cycle flag also keeps the hole search below from
            // running on it.
            if (g_cycle == 1) {
                pn = kPnInfinite;
                cycle = true;
                break;
            }
            if (pnhash != 0) {
                pn = 1;
                global_domi = 0;
                break;
            }
            if (PV == 0 || !isPlayable(s, PV)) {
                // Proved with no move: the defender is mated here.
                value = int16_t(mateScore(i - 1, handPieces(0)));
                if (matching && PrSol[i] != 0) {
                    PV = uint16_t(PrSol[i]);
                    // Table values count from the stored position, value from the root: at i = 5
                    // four moves are made, so 4 * kPlyScore comes off.
                    ttStore(s, capbit, int16_t(value - kPlyScore * (i - 1)), 0, kPnInfinite, PV);
                    deviation = i;
                    changed = 1;
                }
                break;
            }
            m = PV;
            if (matching && m != uint16_t(PrSol[i])) {
                matching = false;
                deviation = i;
            }
        } else {
            // A missing entry is a hole when the attacker is to move. For the defender the replies
            // are generated instead, and the line goes on if they settle the position.
            if (s == 0) {
                pn = 1;
                break;
            }
            score = -kInfinite;
            eneed = 0;
            // Generated moves go to Tree[i] and above, clear of the line's moves below.
            TrPnt[2] = int16_t(i);
            generateMoves(1, 2);
            if (TrPnt[3] != TrPnt[2]) {
                pn = 1;
                break;
            }
            takeDropIfItCounts(TrPnt[3]);
            if (g_bstmv == 0) {
                value = int16_t(mateScore(i - 1, handPieces(0)));
                break;
            }
            ttStore(1, capbit, int16_t(score + kPlyScore), 0, kPnInfinite, g_bstmv);
            m = g_bstmv;
        }
        // The line's positions are on the path: the search that closes a hole
        // takes a return to one of them for the repetition it is.
        pathPush(s);
        makeLineMove(s, i, i, m);
        i++;
        if (i - 1 >= kMaxLineMoves) {
            pn = 1;
            break;
        }
        s ^= 1;
    }
    const int n = i - 1;
    if (n >= kMaxLineMoves) {
        if (value != startValue) changed = 1;
    } else {
        s = lineMover(n + 1);
        // Close a hole of the line (an entry lost to replacement) by searching its position again.
        if (pn != 0 && !cycle && stopCause == kRunOn) {
            // The search gets its moves from Tree[i] upwards, so it cannot overwrite the moves
            // that the backward walk still has to undo.
            TrPnt[i] = int16_t(i);
            value = s == 0 ? searchAttacker(kPnMax, kPnMax, pn, dnhash, cphash)
                           : searchDefender(kPnMax, kPnMax, pn, dnhash, cphash);
            // Reported as a change, which makes consolidate walk the line once more.
            if (pn == 0) changed = 1;
        }
        if (value != startValue) changed = 1;
    }

    // Backward walk: store every position of the line again with exact values.
    for (int j = n; j > base; j--) {
        const int mj = lineMover(j);
        unmakeLineMove(mj, j, j);
        pathPop();
        const uint16_t mv = entryMove(Tree[j]);
        if (pn == 0) {
            if (mj == 0) {
                PV = mv;
            } else if (global_mode == 0 && j <= deviation) {
                // The alternative-solution solve keeps the recorded defence up to the first deviation.
                PV = uint16_t(PrSol[j]);
                if (mv != PV) changed = 1;
            } else {
                score = -kInfinite;
                g_bstmv = 0;
                TrPnt[2] = int16_t(j + 1);
                eneed = 0;
                generateMoves(1, 2);
                takeDropIfItCounts(TrPnt[3]);
                // score counts from after move j, so j plies are added to compare it with the root
                // value. If they agree, the stored reply is kept unless something else on the line
                // changed.
                if (kPlyScore * j + score == value) {
                    PV = changed ? g_bstmv : mv;
                } else {
                    PV = g_bstmv;
                    value = int16_t(kPlyScore * j + score);
                    if (mv != g_bstmv) changed = 1;
                    // Without a reply to store, the position falls into the branch below and is
                    // stored as open.
                    if (g_bstmv == 0) pn = 1;
                }
            }
        }
        if (pn != 0) {
            // Not a proof: the position is stored as open, to be searched again.
            PV = mv;
            // A defender's position takes over the number from below, an attacker's gets a fresh
            // one from its generated moves. Numbers of kPnMax or more are replaced by 1, so the
            // position stays open to search.
            if (mj == 1) {
                ttStore(1, capbit, 0, pn < kPnMax ? pn : 1, 1, mv);
            } else {
                g_pnbak = kPnInfinite;
                TrPnt[2] = int16_t(j + 1);
                generateMoves(0, 2);
                pn = g_pnbak < kPnMax ? g_pnbak : 1;
                ttStore(0, capbit, 0, pn, 1, mv);
            }
            // The open entry is stored a second time with InHenbetsu at 0. The old value must come
            // back, since solveRoot uses it as its pass count.
            if (InHenbetsu != 0) {
                const uint8_t refining = InHenbetsu;
                InHenbetsu = 0;
                ttStore(mj, capbit, 0, 1, 1, mv);
                InHenbetsu = refining;
            }
            continue;
        }
        // Kept in a local because the lookupLine below overwrites PV.
        const uint16_t stored = PV;
        const int storedValue = value - kPlyScore * (j - 1);
        ttStore(mj, capbit, int16_t(storedValue), 0, kPnInfinite, stored);
        // The look-up may answer with an entry for another hand. That entry then gets the same
        // move, with its value adjusted by handExcess, so that both agree.
        if (changed == 1 && lookupLine(mj) && (cphash & kHandMask) != (capbit & kHandMask))
            ttStore(mj, cphash, int16_t(storedValue + handExcess(capbit, cphash)), 0, kPnInfinite, stored);
    }
    lineWalk = 0;
    return changed;
}

int recordSolution(int base) {
    int n = base, s = lineMover(base + 1);
    while (n < kMaxLineMoves && lookupLine(s) && pnhash == 0 && PV != 0 && isPlayable(s, PV)) {
        n++;
        makeLineMove(s, n, n, PV);
        s ^= 1;
    }
    // Zero ends PrSol, and its readers stop there. Entries up to base are left as they were.
    PrSol[n + 1] = 0;
    for (int k = n; k > base; k--) {
        unmakeLineMove(lineMover(k), k, k);
        PrSol[k] = int16_t(entryMove(Tree[k]));
        PV = uint16_t(PrSol[k]);
    }
    return n;
}

namespace {

// Makes the moves of PrSol as far as they are playable; returns how many.
int playRecordedSolution() {
    int n = 0;
    while (n < kMaxLineMoves && PrSol[n + 1] != 0 && isPlayable(lineMover(n + 1), uint16_t(PrSol[n + 1]))) {
        n++;
        makeLineMove(lineMover(n), n, n, uint16_t(PrSol[n]));
    }
    return n;
}

}  // namespace

int16_t replaySolution() {
    const int n = playRecordedSolution();
    // Read while all moves are made, because the mate score depends on the attacker's hand at the
    // end of the line.
    const int h = handPieces(0);
    for (int k = n; k >= 1; k--) {
        const int mk = lineMover(k);
        unmakeLineMove(mk, k, k);
        // Stored after the undo, for the position before move k, with the plies left from there:
        // with n = 5, move 5 gets 1 and move 1 gets 5.
        ttStore(mk, capbit, int16_t(mateScore(n - k + 1, h)), 0, 1, uint16_t(PrSol[k]));
    }
    return int16_t(mateScore(n, h));
}

// Copies without touching the board or testing the moves; the terminator changes from 0 to
// kLineEnd.
int takeRecordedSolution() {
    int n = 0;
    while (n < kMaxLineMoves && PrSol[n + 1] != 0) {
        PrVar[n + 1] = PrSol[n + 1];
        n++;
    }
    PrVar[n + 1] = kLineEnd;
    return n;
}

void buildNoMateLine() {
    constexpr int kMaxNoMateMoves = 1499;
    int k = 1, s = 0;
    while (k <= kMaxNoMateMoves) {
        const bool found = lookupLine(s);
        uint16_t m = 0;
        const bool fromTable = found && PV != 0 && isPlayable(s, PV);
        // Relies on the look-up just above having set g_cycle, and ends the line only with the
        // attacker to move.
        if (s == 0 && g_cycle == 1) break;  // the line goes round
        if (fromTable) {
            m = PV;
        } else {
            eneed = 0;
            g_pnbak = kPnInfinite;
            global_pn = kPnMax;
            // Moves are generated from Tree[k + 1] on, while the line's own moves fill Tree[0] to
            // Tree[k - 1].
            TrPnt[k] = int16_t(k + 1);
            generateMoves(s, k);
            // An empty list leaves the choice to g_bstmv; otherwise the first entry is played, for
            // the defender after selectDefence has run over the list.
            if (TrPnt[k + 1] == TrPnt[k]) {
                if (s == 1) takeDropIfItCounts(TrPnt[k + 1]);
                m = g_bstmv;
            } else {
                if (s == 1) selectDefence(TrPnt[k], TrPnt[k + 1] - 1);
                m = entryMove(Tree[TrPnt[k]]);
            }
            if (m == 0 || !isPlayable(s, m)) break;
        }
        pathPush(s);
        PrVar[k] = int16_t(m);
        makeLineMove(s, k - 1, k, m);
        s ^= 1;
        k++;
    }
    const int n = k - 1;
    PrVar[n + 1] = kNoMateLine;
    for (int j = n; j >= 1; j--) {
        const int mj = lineMover(j);
        unmakeLineMove(mj, j - 1, j);
        pathPop();
        // PV is set again from the walk's own entry, since later look-ups have overwritten it.
        PV = entryMove(Tree[j - 1]);
        ttStore(mj, capbit, kInfinite, kPnInfinite, 0, PV);
    }
}
