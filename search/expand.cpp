#include "search/expand.h"

#include <cstring>

#include "movegen/movegen.h"
#include "position/attacks.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/movement.h"
#include "search/defence.h"
#include "search/state.h"
#include "search/tt.h"

thread_local constinit PnDn genPn, genDn;
thread_local constinit int16_t genOrder;
thread_local constinit uint16_t simHint[2];

thread_local constinit PnDn g_pnbak;
thread_local constinit PnDn g_dnbak;
thread_local constinit int16_t g_dependence = kNoDependence;
thread_local constinit uint8_t g_limitDependent;
thread_local constinit uint16_t g_bstmv;
thread_local constinit int16_t g_score;
thread_local constinit int16_t score;
thread_local constinit uint16_t g_dropMove;
thread_local constinit int16_t g_dropScore;
thread_local constinit uint8_t g_dropCaptured;
thread_local constinit PnDn eneed;
thread_local constinit uint64_t gcap;
thread_local constinit int16_t droppawnmate;
thread_local constinit uint64_t cphash;
thread_local constinit uint16_t longestDefence;
thread_local constinit CheckEstimate checkEstimates[kEstimateMask + 1]{};
thread_local constinit EvasionEstimate evasionEstimates[kEstimateMask + 1]{};

void clearEstimates() {
    std::memset(checkEstimates, 0, sizeof checkEstimates);
    std::memset(evasionEstimates, 0, sizeof evasionEstimates);
}

namespace {

// The key of the current position with its attacker's hand and an extra square.
inline uint64_t estimateKey(int square) {
    return (hashkey << 32 | (hashbd & 0xFFFFFFFF)) ^ capbit * 0xC2B2AE3D27D4EB4F ^ uint64_t(square + 1) * 0x9E3779B97F4A7C15;
}

// Squares next to the king that the defender does not occupy and the attacker does not attack.
int escapeCount(int K, const AttackMap attackerMap) {
    int n = 0;
    const uint8_t* dir = nextdir[kKingType][K];
    for (int q = dir[K]; q != K; q = dir[q])
        if (color[q] != 1 && attackerMap[q] == 0) n++;
    return n;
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

void prepareSimulationHints() {
    simHint[0] = simHint[1] = 0;
    uint64_t hand;
    int16_t value;
    PnDn pn, dn;
    if (ttLookup(0, hand, value, pn, dn) && pn == 0) simHint[0] = PV;
    const uint64_t savedKey = hashkey, savedBoard = hashbd, savedHand = capbit;

    // The position before the capture, without the captured piece. When the
    // defender has taken the capturing piece back, its piece on the square
    // stands there as a piece moved onto the line would have.
    const int mf = sim_black_move >> 8, mt = sim_black_move & 0xFF, mx = mt & 0x7F;
    const int k = sim_black_piece;
    const bool recaptured = color[mx] == 1;
    if (recaptured) {
        hashMovePiece(0, (mt & kPromoteBit) ? unpromoted[k] : k, -1, mf);
    } else if (mt & kPromoteBit) {
        hashMovePiece(0, k, mx, -1);
        hashMovePiece(0, unpromoted[k], -1, mf);
    } else {
        hashMovePiece(0, k, mx, mf);
    }
    if (ttLookup(0, hand, value, pn, dn) && pn == 0) {
        uint16_t h = PV;
        if (moveFrom(h) == mf && !recaptured)
            h = uint16_t(mx << 8 | ((h & 0xFF) & ((mt & kPromoteBit) ? 0x7F : 0xFF)));
        simHint[1] = h;
    }
    hashkey = savedKey;
    hashbd = savedBoard;
    capbit = savedHand;
}

namespace {

// What the generator hands over: a legal candidate, made; each takes it back.
struct NodeExpansion {
    // A check: its child looked up in the table, estimated, kept or folded.
    static int check(int f, int t, int16_t ck, int16_t cs) {
        const int x = t & 0x7F;
        const uint16_t m = uint16_t(f << 8 | t);
        auto reject = [&] {
            undoMoveLight(genSide, f, t, ck, cs);
            return 0;
        };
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

    // An evasion: its child looked up in the table, estimated and kept, or
    // counted as a known mate.
    static int evasion(int f, int t, int16_t ck, int16_t cs) {
        const int x = t & 0x7F;
        const int K = genOwnKing;
        const bool drop = isDropFrom(f);
        const uint16_t m = uint16_t(f << 8 | t);
        NodeCnt++;
        genOrder = 0;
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
            // A known mate: not a defence, but its proof hand and value count. A
            // drop is weighed against the other defences by the node (it may be futile).
            genCursor->reply = PV;
            const bool captured = PV != 0 && moveTo(PV) == x;
            undoMoveLight(genSide, f, t, ck, cs);
            gcap = handUnion(gcap, cphash);
            genCursor->score = value;
            if (drop && !(cphash & MarkFutile)) {
                if (g_dropMove == 0 || isLongerDefence(*genCursor, g_dropMove, g_dropScore, 0) == 1) {
                    g_dropScore = value;
                    g_dropMove = m;
                    g_dropCaptured = captured;
                }
            } else if (isLongerDefence(*genCursor, g_bstmv, score, cphash) == 1) {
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
};

}  // namespace

void generateMoves(int s, int p) {
    g_bstmv = 0;
    g_dropMove = 0;
    g_dependence = kNoDependence;
    g_limitDependent = 0;
    if (s == 0 && muda_piece != 0) prepareSimulationHints();
    generateCandidates<NodeExpansion>(s, p);
}

int tryAttackerMove(int f, int t) { return movegen_detail::tryCheck<NodeExpansion>(f, t); }
int tryDefenderMove(int f, int t) { return movegen_detail::tryEvasion<NodeExpansion>(f, t); }

bool hasBoardEvasion() {
    genExistenceOnly = 1;
    generateMoves(1, GamePly);
    const bool found = genExistenceOnly == 2;
    genExistenceOnly = 0;
    return found;
}
