// Move generation: the rules that say which candidates a node has. The
// attacker gets only moves that give check, the defender only moves that
// answer it. Every candidate the rules allow is written into Tree at
// genCursor, made with the light make and handed to the expansion above (the
// template parameter Expand), which keeps it in Tree or drops it and takes it
// back:
//   int Expand::check(from, to, capturedKind, capturedSide)    a legal check
//   int Expand::evasion(from, to, capturedKind, capturedSide)  a legal evasion
// Each returns 1 when it kept the candidate (an evasion also when the node is
// already decided), which spares the generator a redundant twin: the
// unpromoted move after a promoting one, another drop kind on the square.
#pragma once

#include <cstdint>

#include "position/attacks.h"
#include "position/board.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/movement.h"

// --- Generator state, set by generateCandidates at the start of every call ---
extern thread_local constinit int genSide;           // side to move at the node
extern thread_local constinit int genOpp;            // genSide ^ 1
extern thread_local constinit int genOwnKing;        // square of the moving side's king
extern thread_local constinit int genOppKing;        // square of the other side's king
extern thread_local constinit TreeEntry* genCursor;  // Tree entry being filled
extern thread_local constinit int genCount;          // TrPnt entry of ply + 1, grows with every stored move
extern thread_local constinit uint8_t treeFull;      // set when a node's moves would run past the end of Tree
// Attacker node: 1 on the squares the attacker's sliders attack, 2 on those
// of its pieces whose move off the line uncovers a check.
extern thread_local constinit uint8_t sliderReach[kSquares];
extern thread_local constinit uint8_t ownKingChecked;  // attacker node with both kings: the attacker's king is in check
// 1 while a defender node only asks whether it has a legal evasion other
// than a drop: no candidate goes to the expansion, and the first legal one
// sets 2. 0 otherwise.
extern thread_local constinit uint8_t genExistenceOnly;
extern thread_local constinit int16_t droppawnblack;  // cleared by every candidate that passes the own-king test
extern thread_local constinit uint8_t tumiagari;      // defender: stays 1 only when no legal evasion exists

// The drop rules for any side: an empty square, a piece that may stand there
// unpromoted, no second unpromoted pawn on the file.
int isDropLegal(int kind, int side, int sq);

// False, with treeFull set, when Tree has no room for another candidate.
inline bool treeHasRoom() {
    if (genCursor < Tree + kTreeSize) return true;
    treeFull = 1;
    return false;
}

// Writes the candidate's move into the entry at genCursor and makes it with the light make.
inline void tryCandidate(int f, int t, int16_t& capturedKind, int16_t& capturedSide) {
    genCursor->from = uint8_t(f);
    genCursor->to = uint8_t(t);
    genCursor->reply = 0;
    doMoveLight(genSide, f, t, capturedKind, capturedSide);
}

// Writes the numbers of the candidate at genCursor and keeps it in Tree.
inline int keepCandidate(int16_t value, PnDn pn, PnDn dn, int16_t order) {
    genCursor->score = value;
    genCursor->pn = pn;
    genCursor->dn = dn;
    genCursor->order = order;
    genCursor++;
    genCount++;
    return 1;
}

namespace movegen_detail {

// At the root of a symmetric problem only the half with columns 4..8 is searched.
inline bool symmetryExcludes(int from, int to) {
    if (!symmetry || GameCnt != 0) return false;
    if (colOf(to) <= 3) return true;
    return colOf(to) == 4 && from <= 80 && colOf(from) <= 3;
}

// With both kings: the candidate, already on the board, leaves the
// attacker's own king attacked. Unless the king was in check or moved, only a
// line opened through the from-square can reach it.
inline bool ownKingExposed(int f, int x) {
    if (f == genOwnKing) return isAttacked(x, genOpp);
    if (ownKingChecked) return isAttacked(genOwnKing, genOpp);
    return !isDropFrom(f) && attackedThrough(genOwnKing, f, genOpp);
}

// An attacker's candidate: handed to the expansion when it is legal and gives check.
template <class Expand>
int tryCheck(int f, int t) {
    if (!treeHasRoom()) return 0;
    const int x = t & 0x7F;
    // Without the attacker's king (nothing to test before the check test), a
    // move that can neither check itself nor uncover a check is rejected
    // without making it. A capture still leaves what its make and unmake
    // would: the captured piece at the end of its side's list, the order of
    // the defender's evasions.
    if (sougyoku == 0 && (isDropFrom(f) || sliderReach[f] != 2)) {
        const int kind = isDropFrom(f) ? droppedKind(f) : (t & kPromoteBit) ? promoted[board[f]] : board[f];
        if (!wouldAttack(genOppKing, genSide, kind, f, x)) {
            droppawnblack = 0;
            if (color[x] == genOpp) reorderAsCaptured(genOpp, x);
            return 0;
        }
    }
    int16_t ck, cs;
    tryCandidate(f, t, ck, cs);
    if (sougyoku == 1 && ownKingExposed(f, x)) {
        undoMoveLight(genSide, f, t, ck, cs);
        return 0;
    }
    droppawnblack = 0;
    if (!givesCheck(genOppKing, genSide, f, x)) {
        undoMoveLight(genSide, f, t, ck, cs);
        return 0;
    }
    return Expand::check(f, t, ck, cs);
}

// A defender's candidate: handed to the expansion when it leaves the king unattacked.
template <class Expand>
int tryEvasion(int f, int t) {
    if (genExistenceOnly == 2) return 1;
    if (!treeHasRoom()) return 0;
    const int x = t & 0x7F;
    const int K = genOwnKing;
    int16_t ck, cs;
    tryCandidate(f, t, ck, cs);
    // A king step goes to a square the node's map shows unattacked, so only a
    // line through its old square can reach it. Every other candidate answers
    // the single check (captures the checker or stands on its line), so only
    // a line opened through the from-square can leave the king attacked.
    if (!isDropFrom(f) && (f == K ? attackMaps[0][x] != 0 || attackedThrough(x, K, 0) : attackedThrough(K, f, 0))) {
        undoMoveLight(genSide, f, t, ck, cs);
        return 0;
    }
    if (genExistenceOnly) {
        undoMoveLight(genSide, f, t, ck, cs);
        genExistenceOnly = 2;
        return 1;
    }
    droppawnblack = 0;
    tumiagari = 0;
    return Expand::evasion(f, t, ck, cs);
}

// Applies the drop rules for genSide and hands the drop on if they pass.
template <class Expand>
int tryDrop(int k, int q) {
    if (!isDropLegal(k, genSide, q)) return 0;
    return genSide == 0 ? tryCheck<Expand>(kDropBase0 + k, q) : tryEvasion<Expand>(kDropBase1 + k, q);
}

enum Filter { NO_FILTER, NEAR1, NEAR2, LANCE_FILTER };

// Every candidate check of the attacker's piece on the square.
template <class Expand>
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
                const int r = tryCheck<Expand>(f, x | kPromoteBit);
                const bool promotionEnough = (k == PAWN || k == BISHOP || k == ROOK) && r == 1 && sougyoku == 0;
                if (mayStayUnpromoted(0, x, k) && !promotionEnough) tryCheck<Expand>(f, x);
            } else {
                tryCheck<Expand>(f, x);
            }
        }
        x = next;
    }
}

// The checks of the attacker: its pieces' moves, then its drops.
template <class Expand>
void generateChecks() {
    markSliderAttacks(0, sliderReach);
    markDiscoverers(genOppKing, 0, sliderReach);
    ownKingChecked = sougyoku == 1 && isAttacked(genOwnKing, 1);
    for (int i = PieceCnt[0]; i >= 1; i--) genPieceChecks<Expand>(PieceList[0][i]);
    if (sougyoku == 1) genPieceChecks<Expand>(PieceList[0][0]);
    for (int kind = PAWN; kind <= ROOK; kind++) {
        if (Captured[0][kind] <= 0) continue;
        // Squares from which a dropped piece of the kind attacks the king.
        const int t = ptype[1][kind];
        const uint8_t* pos = nextpos[t][genOppKing];
        const uint8_t* dir = nextdir[t][genOppKing];
        for (int q = pos[genOppKing]; q != genOppKing;) {
            const int next = color[q] == kNoSide ? pos[q] : dir[q];
            if (!symmetryExcludes(kDropBase0 + kind, q)) tryDrop<Expand>(kind, q);
            q = next;
        }
    }
}

// Captures of the checker by the defender's piece on f.
template <class Expand>
void genCapturesOfChecker(int f) {
    const int x = check_piece;
    const int k = board[f];
    if (!CpList[f] || board[x] == KING) return;
    if (canPromote(k) && (inPromotionZone(1, f) || inPromotionZone(1, x))) {
        if (tryEvasion<Expand>(f, x | kPromoteBit) == 1 || !mayStayUnpromoted(1, x, k)) return;
    }
    tryEvasion<Expand>(f, x);
}

// Moves of the defender's piece on f onto the checking line or onto the checker.
template <class Expand>
void genLineMoves(int f) {
    const int k = board[f];
    const int t = ptype[1][k];
    const uint8_t* pos = nextpos[t][f];
    const uint8_t* dir = nextdir[t][f];
    for (int d = pos[f]; d != f;) {
        const int c = color[d];
        const int next = c == kNoSide ? pos[d] : dir[d];
        if (mv_sq[d] && c != 1 && board[d] != KING) {
            if (!canPromote(k) || !(inPromotionZone(1, f) || inPromotionZone(1, d))) {
                tryEvasion<Expand>(f, d);
            } else if (tryEvasion<Expand>(f, d | kPromoteBit) == 0 && mayStayUnpromoted(1, d, k)) {
                tryEvasion<Expand>(f, d);
            }
        }
        d = next;
    }
}

template <class Expand>
void genKingMoves() {
    const int K = PieceList[1][0];
    const uint8_t* dir = nextdir[kKingType][K];
    for (int e = dir[K]; e != K; e = dir[e])
        if (attackMaps[0][e] == 0 && color[e] != 1 && board[e] != KING) tryEvasion<Expand>(K, e);
}

// Interposition drops on the empty squares of the checking line.
template <class Expand>
void genInterpositionDrops() {
    for (int q = 80; q >= 0; q--) {
        if (!mv_sq[q] || board[q] != EMPTY) continue;
        for (int kind = PAWN; kind <= ROOK; kind++) {
            if (Captured[1][kind] <= 0 || !isDropLegal(kind, 1, q)) continue;
            if (tryEvasion<Expand>(kDropBase1 + kind, q) == 1) break;
        }
    }
}

// The defender's answers by the class of the check: 0 double, 1 line, 2 contact.
template <class Expand>
void generateEvasions() {
    do_atak = 1;
    computeAttacks(0, attackMaps[0]);
    do_atak = 0;
    int checkClass = 0;
    if (!(attackMaps[0][PieceList[1][0]] & 0xFE)) {
        if (check_piece < 0) {
            checkClass = 1;
        } else {
            checkClass = 2;
            markAttackersOf(check_piece, 1);
        }
    }
    if (checkClass == 2) {
        for (int i = PieceCnt[1]; i >= 1; i--) genCapturesOfChecker<Expand>(PieceList[1][i]);
        genKingMoves<Expand>();
    } else if (checkClass == 1) {
        for (int i = PieceCnt[1]; i >= 1; i--) genLineMoves<Expand>(PieceList[1][i]);
        genKingMoves<Expand>();
        if (!genExistenceOnly) genInterpositionDrops<Expand>();
    } else {
        genKingMoves<Expand>();
    }
}

}  // namespace movegen_detail

// Expands the node at ply for the side: its candidates end up in
// Tree[TrPnt[ply]] .. Tree[TrPnt[ply + 1] - 1], as the expansion keeps them.
template <class Expand>
void generateCandidates(int s, int p) {
    TrPnt[p + 1] = TrPnt[p];
    genCount = TrPnt[p];
    genCursor = &Tree[TrPnt[p]];
    treeFull = 0;
    genSide = s;
    genOpp = s ^ 1;
    genOwnKing = PieceList[s][0];
    genOppKing = PieceList[s ^ 1][0];
    check_piece = -1;
    cp_atak = 0;
    if (s == 1) movegen_detail::generateEvasions<Expand>();
    else movegen_detail::generateChecks<Expand>();
    TrPnt[p + 1] = int16_t(genCount);
}
