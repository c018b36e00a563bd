/*
 * Makes and takes back moves on the one position in memory, updating board, owners, piece lists
 * and keys in place. The full pair, doMove and undoMove, also keeps hand counts, pawn counts,
 * GameList and GamePly; the light pair leaves those alone. Both advance GameCnt, which the path
 * keys read. A make hands out the captured kind and side, which its undo needs back, and moves
 * must be undone last first. Undoing a capture restores the list's members but not always their
 * order.
 */
#include "position/makemove.h"

#include "position/keys.h"

namespace {

// Removes the piece on sq from its side's list, shifting later entries down.
inline void removeFromList(int side, int sq) {
    int16_t* list = PieceList[side];
    const int cnt = PieceCnt[side];
    // With cnt 5 and the piece at index 3, entries 4 and 5 move to 3 and 4. A king at entry 0
    // pulls the whole list down by one.
    for (int j = Pindex[sq]; j < cnt; j++) {
        list[j] = list[j + 1];
        Pindex[list[j]] = int16_t(j);
    }
    PieceCnt[side]--;
}

// Puts a piece back: appended at the end, or a king into entry 0.
inline void restoreToList(int side, int sq, int kind) {
    int16_t* list = PieceList[side];
    if (kind == KING) {
        // Runs from the top down so that no entry is overwritten before it is copied.
        for (int j = PieceCnt[side] + 1; j > 0; j--) {
            list[j] = list[j - 1];
            Pindex[list[j]] = int16_t(j);
        }
        list[0] = int16_t(sq);
        Pindex[sq] = 0;
    } else {
        list[PieceCnt[side] + 1] = int16_t(sq);
        Pindex[sq] = int16_t(PieceCnt[side] + 1);
    }
    PieceCnt[side]++;
}

// Moves the piece from f to x (x already cleared of any capture), promoting on request.
inline void movePiece(int s, int f, int x, bool promote, bool trackPawns) {
    const int k = board[f];
    color[x] = int16_t(s);
    // The mover keeps its list slot. This overwrites Pindex[x], so a captured piece must have left
    // its own list first.
    Pindex[x] = Pindex[f];
    PieceList[s][Pindex[x]] = int16_t(x);
    color[f] = kNoSide;
    board[f] = EMPTY;
    if (promote) {
        board[x] = promoted[k];
        hashToggle(s, k, f);
        hashToggle(s, promoted[k], x);
        // A pawn never changes column by moving, so only promotion alters the count.
        if (trackPawns && k == PAWN) PawnCnt[s][colOf(f)]--;
    } else {
        board[x] = int16_t(k);
        hashToggle(s, k, f);
        hashToggle(s, k, x);
    }
}

// Moves the piece on x back to f, unpromoting if the move promoted.
inline void unmovePiece(int s, int f, int x, bool promoted_, int capturedKind, int capturedSide, bool trackPawns) {
    color[x] = int16_t(capturedSide);
    color[f] = int16_t(s);
    const int k = board[x];
    board[x] = int16_t(capturedKind);
    // Pindex[x] is still the mover's here; the captured piece may go back to its list only
    // afterwards.
    Pindex[f] = Pindex[x];
    PieceList[s][Pindex[f]] = int16_t(f);
    if (promoted_) {
        board[f] = unpromoted[k];
        hashToggle(s, k, x);
        hashToggle(s, unpromoted[k], f);
        if (trackPawns && k == PPAWN) PawnCnt[s][colOf(f)]++;
    } else {
        board[f] = int16_t(k);
        hashToggle(s, k, x);
        hashToggle(s, k, f);
    }
}

}  // namespace

// Leaves GameCnt, GameList and the path keys to the caller. The hand count is lowered unchecked,
// so the side must hold such a piece.
void dropFromHand(int s, int kind, int x) {
    color[x] = int16_t(s);
    board[x] = int16_t(kind);
    Captured[s][kind]--;
    PieceList[s][++PieceCnt[s]] = int16_t(x);
    Pindex[x] = PieceCnt[s];
    if (kind == PAWN) PawnCnt[s][colOf(x)]++;
    hashHandRemove(s, kind);
    hashToggle(s, kind, x);
}

void doMove(int s, const TreeEntry& e, int16_t& capturedKind, int16_t& capturedSide) {
    const int f = e.from, t = e.to, x = t & 0x7F;
    GamePly++;
    GameRecord& rec = GameList[++GameCnt];
    rec.move = entryMove(e);
    if (!isDropFrom(f)) {
        capturedKind = board[x];
        capturedSide = color[x];
        if (capturedSide != kNoSide) {
            removeFromList(capturedSide, x);
            if (capturedKind == PAWN) PawnCnt[capturedSide][colOf(x)]--;
            // A promoted pawn (8) enters the hand as a pawn (1).
            const int u = unpromoted[capturedKind];
            Captured[s][u]++;
            hashToggle(s ^ 1, capturedKind, x);
            hashHandAdd(s, u);
        }
        movePiece(s, f, x, t & kPromoteBit, true);
    } else {
        capturedKind = EMPTY;
        capturedSide = kNoSide;
        dropFromHand(s, droppedKind(f), x);
    }
    rec.capturedKind = capturedKind;
    rec.capturedSide = capturedSide;
    hashPath(s, board[x], f, x);
}

void undoMove(int s, const TreeEntry& e, int16_t capturedKind, int16_t capturedSide) {
    const int f = e.from, t = e.to, x = t & 0x7F;
    // Comes first because the XOR cancels doMove's terms only while GameCnt and board[x] are as
    // that move left them.
    hashPath(s, board[x], f, x);
    if (!isDropFrom(f)) {
        unmovePiece(s, f, x, t & kPromoteBit, capturedKind, capturedSide, true);
        if (capturedSide != kNoSide) {
            restoreToList(capturedSide, x, capturedKind);
            if (capturedKind == PAWN) PawnCnt[capturedSide][colOf(x)]++;
            const int u = unpromoted[capturedKind];
            Captured[s][u]--;
            hashHandRemove(s, u);
            hashToggle(s ^ 1, capturedKind, x);
        }
    } else {
        const int kind = droppedKind(f);
        Captured[s][kind]++;
        color[x] = kNoSide;
        board[x] = EMPTY;
        removeFromList(s, x);
        if (kind == PAWN) PawnCnt[s][colOf(x)]--;
        hashToggle(s, kind, x);
        hashHandAdd(s, kind);
    }
    GameCnt--;
    GamePly--;
}

// Between this and its undo, Captured and PawnCnt still describe the position before the move;
// side 0's hand is current only in capbit.
void doMoveLight(int s, int f, int t, int16_t& capturedKind, int16_t& capturedSide) {
    const int o = s ^ 1, x = t & 0x7F;
    if (!isDropFrom(f)) {
        capturedKind = board[x];
        capturedSide = color[x];
        if (capturedSide == o) {
            removeFromList(o, x);
            const int u = unpromoted[capturedKind];
            hashToggle(o, capturedKind, x);
            hashHandAdd(s, u);
        }
        movePiece(s, f, x, t & kPromoteBit, false);
    } else {
        const int kind = droppedKind(f);
        capturedKind = EMPTY;
        capturedSide = kNoSide;
        color[x] = int16_t(s);
        PieceList[s][++PieceCnt[s]] = int16_t(x);
        Pindex[x] = PieceCnt[s];
        board[x] = int16_t(kind);
        hashHandRemove(s, kind);
        hashToggle(s, kind, x);
    }
    GameCnt++;
    hashPath(s, board[x], f, x);
}

void undoMoveLight(int s, int f, int t, int16_t capturedKind, int16_t capturedSide) {
    const int o = s ^ 1, x = t & 0x7F;
    hashPath(s, board[x], f, x);
    if (!isDropFrom(f)) {
        unmovePiece(s, f, x, t & kPromoteBit, capturedKind, capturedSide, false);
        if (capturedSide == o) {
            // EMPTY selects the append branch, so the captured piece must not be a king, whose
            // place is entry 0.
            restoreToList(o, x, EMPTY);
            const int u = unpromoted[capturedKind];
            hashHandRemove(s, u);
            hashToggle(o, capturedKind, x);
        }
    } else {
        const int kind = droppedKind(f);
        board[x] = EMPTY;
        color[x] = kNoSide;
        // Shortening the list removes the dropped piece only if it is still the last entry;
        // undoMove searches by Pindex instead.
        PieceCnt[s]--;
        hashToggle(s, kind, x);
        hashHandAdd(s, kind);
    }
    GameCnt--;
}

// Gives the list the order that capturing this piece and undoing the capture would leave: removing
// the first of pieces 1, 2, 3 yields 2, 3, 1. Board, keys and piece count end unchanged. Not for a
// king.
void reorderAsCaptured(int side, int sq) {
    removeFromList(side, sq);
    restoreToList(side, sq, EMPTY);
}
