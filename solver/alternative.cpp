#include "solver/alternative.h"

#include "position/keys.h"
#include "search/state.h"
#include "search/tt.h"
#include "solver/lines.h"
#include "solver/state.h"

namespace {

// The kind a move takes from its origin: the piece standing there, or the dropped kind.
int16_t kindMoved(uint16_t m) {
    const int from = moveFrom(m);
    return int16_t(isDropFrom(from) ? droppedKind(from) : board[from]);
}

}  // namespace

int16_t markReferenceSolution() {
    if (!lookupLine(0)) return kNoLine;
    if (pnhash != 0) return dnhash == 0 ? kNoMateLine : kNoLine;
    lineWalk = 1;
    int n = 0, s = 0;
    bool bounded = false;
    for (;;) {
        const int i = n + 1;
        if (!lookupLine(s) || pnhash != 0) break;
        const uint16_t pv = PV;
        PrSol[i] = int16_t(pv);
        if (num_yotsume == 0) PrIni[i] = int16_t(pv);
        if (pv == 0 || !isPlayable(s, pv)) break;
        if (i > kMaxLineMoves) {
            bounded = true;
            break;
        }
        // The proof stays under the board key; under the path key the line looks unproven.
        ttStore(s, capbit | MarkSolutionPath, thisValue, 0, dnhash, pv);
        master = 1;
        ttStore(s, capbit | MarkSolutionPath, 0, 1, 1, pv);
        master = 0;
        PV = pv;
        makeLineMove(s, i, i, pv);
        n = i;
        s ^= 1;
    }
    const int h = handPieces(0);
    if (num_yotsume == 0) PrIni[n + 1] = 0;
    for (int j = n; j >= 1; j--) {
        const int mj = lineMover(j);
        unmakeLineMove(mj, j, j);
        PV = entryMove(Tree[j]);
        if (j == n && !bounded) {
            // Along the line, the position before its last move no longer mates.
            master = 1;
            ttStore(mj, capbit | MarkForcedDisproof, int16_t(mateScore(1, h)), 0, kPnInfinite, PV);
            master = 0;
        }
    }
    lineWalk = 0;
    return kLineEnd;
}

Alternative reportAlternative(int16_t value, PnDn pn) {
    Alternative found{};
    int n = 0, s = 0;
    while (n < kMaxLineMoves) {
        const int i = n + 1;
        const uint16_t r = uint16_t(PrIni[i]);
        const int16_t a = PrVar[i];
        if (pn == 0 && found.ply == 0 && r != 0 && a > 0 && r != uint16_t(a) && isPlayable(s, uint16_t(a))) {
            found = {i, r, uint16_t(a), kindMoved(r), kindMoved(uint16_t(a))};
            // From now on the position after the alternative move, along this path, is disproven.
            makeLineMove(s, i, i, uint16_t(a));
            const int16_t next = PrVar[i + 1] > 0 ? PrVar[i + 1] : 0;
            master = 1;
            ttStore(s ^ 1, capbit | MarkForcedDisproof, int16_t(value - kPlyScore * i), 0, kPnInfinite, uint16_t(next));
            master = 0;
            unmakeLineMove(s, i, i);
        }
        if (r == 0 || !isPlayable(s, r)) break;
        makeLineMove(s, i, i, r);
        n = i;
        s ^= 1;
    }
    const int h = handPieces(0);
    for (int k = n; k >= 1; k--) {
        const int mk = lineMover(k);
        unmakeLineMove(mk, k, k);
        const int16_t v = int16_t(mateScore(n - k + 1, h));
        ttStore(mk, capbit, v, 0, 1, uint16_t(PrIni[k]));
        if (k == n) {
            master = 1;
            ttStore(mk, capbit, v, 0, 1, uint16_t(PrIni[k]));
            master = 0;
        }
    }
    return found;
}
