// The generator frame, the attacker's checking moves and drops, the drop
// rules and the root symmetry rule.
#include "movegen/movegen.h"

#include <cstring>

#include "position/attacks.h"
#include "position/movement.h"
#include "search/tt.h"
#include "solver/state.h"

int genSide;
int genOpp;
int genOwnKing;
int genOppKing;
TreeEntry* genCursor;
int genCount;
PnDn genPn, genDn;
int16_t genOrder;
uint16_t simHint[2];
uint8_t treeFull;
uint8_t sliderReach[kSquares];
uint8_t ownKingChecked;
uint8_t genExistenceOnly;

PnDn g_pnbak;
PnDn g_dnbak;
int16_t g_dependence = kNoDependence;
uint8_t g_limitDependent;
uint16_t g_bstmv;
int16_t score;
PnDn eneed;
uint64_t gcap;
int16_t droppawnmate;
int16_t droppawnblack;
uint8_t tumiagari;
uint64_t cphash;
uint16_t longestDefence;
CheckEstimate checkEstimates[kEstimateMask + 1];
EvasionEstimate evasionEstimates[kEstimateMask + 1];

void clearEstimates() {
    std::memset(checkEstimates, 0, sizeof checkEstimates);
    std::memset(evasionEstimates, 0, sizeof evasionEstimates);
}

namespace {

// At the root of a symmetric problem only the half with columns 4..8 is searched.
inline bool symmetryExcludes(int from, int to) {
    if (!symmetry || GameCnt != 0) return false;
    if (colOf(to) <= 3) return true;
    return colOf(to) == 4 && from <= 80 && colOf(from) <= 3;
}

enum Filter { NO_FILTER, NEAR1, NEAR2, LANCE_FILTER };

}  // namespace

int isDropLegal(int k, int s, int q) {
    if (board[q] != EMPTY) return 0;
    if (!mayStayUnpromoted(s, q, k)) return 0;
    if (k == PAWN && PawnCnt[s][colOf(q)] != 0) return 0;
    return 1;
}

int tryDrop(int k, int q) {
    if (!isDropLegal(k, genSide, q)) return 0;
    return genSide == 0 ? tryAttackerMove(kDropBase0 + k, q) : tryDefenderMove(kDropBase1 + k, q);
}

void genPieceChecks(int f) {
    const int k = board[f];
    const int K = genOppKing;
    Filter filter = NO_FILTER;
    if (sliderReach[f]) {
        // On a friendly slider's line: moving away may uncover a check.
    } else if (k == HORSE || k == DRAGON || k == KING) {
    } else if (k == PAWN || k == SILVER || k == GOLD || k == PPAWN || k == PLANCE || k == PKNIGHT || k == PSILVER) {
        if (kingDistance(f, K) > 2) return;
        filter = NEAR1;
    } else if (k == LANCE) {
        if (absDiff(colOf(f), colOf(K)) > 1) return;
        filter = LANCE_FILTER;
    } else if (k == KNIGHT) {
        if (kingDistance(f, K) > 4) return;
        filter = NEAR2;
    }
    const int t = ptype[0][k];
    const uint8_t* pos = nextpos[t][f];
    const uint8_t* dir = nextdir[t][f];
    for (int x = pos[f]; x != f;) {
        const int c = color[x];
        const int next = c == kNoSide ? pos[x] : dir[x];
        bool take = c != genSide && board[x] != KING && !symmetryExcludes(f, x);
        if (take && filter != NO_FILTER) {
            const int d = kingDistance(x, K);
            take = filter == NEAR2 ? d <= 2 : d <= 1 || (filter == LANCE_FILTER && c == genOpp);
        }
        if (take) {
            if (canPromote(k) && (inPromotionZone(0, f) || inPromotionZone(0, x))) {
                const int r = tryAttackerMove(f, x | kPromoteBit);
                const bool promotionEnough = (k == PAWN || k == BISHOP || k == ROOK) && r == 1 && sougyoku == 0;
                if (mayStayUnpromoted(0, x, k) && !promotionEnough) tryAttackerMove(f, x);
            } else {
                tryAttackerMove(f, x);
            }
        }
        x = next;
    }
}

void generateMoves(int s, int p) {
    TrPnt[p + 1] = TrPnt[p];
    genCount = TrPnt[p];
    genCursor = &Tree[TrPnt[p]];
    treeFull = 0;
    g_bstmv = 0;
    g_dependence = kNoDependence;
    g_limitDependent = 0;
    genSide = s;
    genOpp = s ^ 1;
    genOwnKing = PieceList[s][0];
    genOppKing = PieceList[s ^ 1][0];
    check_piece = -1;
    cp_atak = 0;
    if (s == 1) {
        do_atak = 1;
        computeAttacks(0, attackMaps[0]);
        do_atak = 0;
        // Check classes: 0 double check, 1 line check, 2 contact check.
        int checkClass = 0;
        if (!(attackMaps[0][PieceList[1][0]] & 0xFE)) {
            if (check_piece < 0) {
                checkClass = 1;
            } else {
                checkClass = 2;
                markAttackersOf(check_piece, 1);
            }
        }
        generateEvasions(checkClass);
    } else {
        markSliderAttacks(0, sliderReach);
        markDiscoverers(genOppKing, 0, sliderReach);
        ownKingChecked = sougyoku == 1 && isAttacked(genOwnKing, 1);
        if (muda_piece != 0) prepareSimulationHints();
        for (int i = PieceCnt[0]; i >= 1; i--) genPieceChecks(PieceList[0][i]);
        if (sougyoku == 1) genPieceChecks(PieceList[0][0]);
        for (int kind = PAWN; kind <= ROOK; kind++) {
            if (Captured[0][kind] <= 0) continue;
            // Squares from which a dropped piece of the kind attacks the king.
            const int t = ptype[1][kind];
            const uint8_t* pos = nextpos[t][genOppKing];
            const uint8_t* dir = nextdir[t][genOppKing];
            for (int q = pos[genOppKing]; q != genOppKing;) {
                const int next = color[q] == kNoSide ? pos[q] : dir[q];
                if (!symmetryExcludes(kDropBase0 + kind, q)) tryDrop(kind, q);
                q = next;
            }
        }
    }
    TrPnt[p + 1] = int16_t(genCount);
}

bool hasLegalEvasion() {
    genExistenceOnly = 1;
    generateMoves(1, GamePly);
    const bool found = genExistenceOnly == 2;
    genExistenceOnly = 0;
    return found;
}
