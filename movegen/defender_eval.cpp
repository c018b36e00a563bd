// Evaluation of the defender's candidate evasions, the disproof estimate and
// the comparison of mated defences.
#include "movegen/movegen.h"
#include "position/attacks.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/movement.h"
#include "search/tt.h"
#include "solver/state.h"

namespace {

// A drop square no defender guards, or only the king while the attacker covers it twice.
// The dropped piece on x changes neither side's attacks on x.
inline bool unsupported(int x) {
    const uint64_t guards = attackEntry(x, 1);
    return guards == 0 || ((guards & 0x1FF) == 0x101 && (attackMaps[0][x] & 0xFE) != 0);
}

inline bool inHand(int kind) { return Captured[0][kind] > 0; }

// Rough count of the attacker's checks around the king after the defence, as a disproof number.
PnDn disproofEstimate() {
    const int k = PieceList[1][0];
    computeAttacksNear(0, attackMaps[1], k, k, false);
    const uint8_t* dir = nextdir[kKingType][k];
    int freeSquares = 0, total = 0;
    for (int q = dir[k]; q != k; q = dir[q]) {
        const uint64_t attacks = attackMaps[1][q];
        if (attacks == 0) freeSquares++;
        if (color[q] == 0) continue;
        uint64_t mainMask, zoneMask;
        bool handCheck;
        switch (k - q) {
        case 9:
            mainMask = 0x3BEE00, zoneMask = 0x49000;
            handCheck = inHand(PAWN) || inHand(LANCE) || inHand(SILVER) || inHand(GOLD) || inHand(ROOK);
            break;
        case 8: case 10:
            mainMask = 0x13FA00, zoneMask = 0x2C8400;
            handCheck = inHand(SILVER) || inHand(GOLD) || inHand(BISHOP);
            break;
        case 1: case -1: case -9:
            mainMask = 0x136E00, zoneMask = 0x2C9000;
            handCheck = inHand(GOLD) || inHand(ROOK);
            break;
        default:  // -8, -10
            mainMask = 0x9A00, zoneMask = 0x400;
            handCheck = inHand(SILVER) || inHand(BISHOP);
            break;
        }
        if ((attacks & mainMask) || (q >= 54 && (attacks & zoneMask))) total++;
        if (board[q] == EMPTY && handCheck) total++;
    }
    return total / 2 - freeSquares + 9;
}

// disproofEstimate, from the table of estimates where the position is in it.
PnDn knownDisproofEstimate() {
    const uint64_t key = estimateKey(-1);
    EvasionEstimate& e = evasionEstimates[key & kEstimateMask];
    if (e.key != key) e = {key, disproofEstimate()};
    return e.dn;
}

}  // namespace

int tryDefenderMove(int f, int t) {
    if (genExistenceOnly == 2) return 1;
    if (!treeHasRoom()) return 0;
    const int x = t & 0x7F;
    const int K = genOwnKing;
    const bool drop = isDropFrom(f);
    const uint16_t m = uint16_t(f << 8 | t);
    int16_t ck, cs;
    tryCandidate(f, t, ck, cs);
    // A king step goes to a square the node's map shows unattacked, so only a
    // line through its old square can reach it. Every other candidate answers
    // the single check (captures the checker or stands on its line), so only
    // a line opened through the from-square can leave the king attacked.
    if (!drop && (f == K ? attackMaps[0][x] != 0 || attackedThrough(x, K, 0) : attackedThrough(K, f, 0))) {
        undoMoveLight(genSide, f, t, ck, cs);
        return 0;
    }
    if (genExistenceOnly) {
        undoMoveLight(genSide, f, t, ck, cs);
        genExistenceOnly = 2;
        return 1;
    }
    NodeCnt++;
    droppawnblack = 0;
    genOrder = 0;
    tumiagari = 0;
    if (eneed >= kPnInfinite) {
        undoMoveLight(genSide, f, t, ck, cs);
        return 1;
    }
    int16_t value;
    const bool found = ttLookup(0, cphash, value, genPn, genDn);
    if (found && genPn != 0) {
        genCursor->reply = PV;
        if (value < g_score) g_score = value;
        if (cphash & MarkDropPawn) droppawnmate = 1;
        if (genDn == 0) {
            // A disproved reply (a repetition among them) makes the node unprovable.
            if (pathDependence < g_dependence) g_dependence = pathDependence;
            g_limitDependent |= limitDependent;
        } else if (drop && unsupported(x)) {
            genPn = 0;
            genOrder = int16_t(kingDistance(x, K));
        } else if (drop) {
            genPn = pnAdd(genPn, 1);
        }
        eneed = pnAdd(eneed, genPn);
        undoMoveLight(genSide, f, t, ck, cs);
        return keepCandidate(value, genPn, genDn, genOrder);
    }
    if (found) {
        // A known mate: not a defence, but its proof hand and value count.
        genCursor->reply = PV;
        undoMoveLight(genSide, f, t, ck, cs);
        gcap = handUnion(gcap, cphash);
        genCursor->score = value;
        if (isLongerDefence(*genCursor, g_bstmv, score, cphash) == 1) {
            score = value;
            g_bstmv = m;
        }
        return 0;
    }
    if (m == longestDefence) {
        // The longest defence against a mate beyond the limit: the likeliest to hold.
        genOrder = -1;
    }
    if (!drop) {
        genPn = 1;
    } else if (unsupported(x)) {
        genPn = 0;
        genOrder = int16_t(kingDistance(x, K));
    } else {
        genPn = 2;
    }
    if (g_beyondLimit) {
        // Mated only beyond the refinement limit: a defence that likely holds.
        genPn += kBeyondLimitPn;
        eneed = pnAdd(eneed, genPn);
        genDn = 1;
    } else {
        eneed = pnAdd(eneed, genPn);
        genDn = eneed < global_pn ? knownDisproofEstimate() : 1;
    }
    undoMoveLight(genSide, f, t, ck, cs);
    return keepCandidate(0, genPn, genDn, genOrder);
}

int isLongerDefence(const TreeEntry& e, uint16_t a, int16_t v, uint64_t h) {
    if (board[e.to & 0x7F] == EMPTY && (h & MarkFutile) && e.from != PieceList[1][0]) return 0;
    if (a == 0) return 1;
    if (e.score != v) return e.score > v;
    return defencePreferred(e, a);
}

int defencePreferred(const TreeEntry& e, uint16_t a) {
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
    const int de = kingDistance(eTo, K), da = kingDistance(aTo, K);
    if (de != da) return de < da;
    return e.from < moveFrom(a);
}
