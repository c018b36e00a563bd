/*
 * Holds the per-thread state the generator templates share while expanding one node, and the drop
 * test applied to both sides' drops before they are tried on the board.
 */
#include "movegen/movegen.h"

thread_local constinit int genSide;
thread_local constinit int genOpp;
thread_local constinit int genOwnKing;
thread_local constinit int genOppKing;
thread_local constinit TreeEntry* genCursor;
thread_local constinit int genCount;
thread_local constinit uint8_t treeFull;
thread_local constinit uint8_t sliderReach[kSquares];
thread_local constinit uint8_t ownKingChecked;
thread_local constinit uint8_t genExistenceOnly;
thread_local constinit int16_t droppawnblack;
thread_local constinit uint8_t tumiagari;

int isDropLegal(int k, int s, int q) {
    if (board[q] != EMPTY) return 0;
    // Side 0 may not drop a pawn or lance on squares 72 and up, nor a knight from 63 up; for side
    // 1 the barred squares are 0 to 8 and 0 to 17.
    if (!mayStayUnpromoted(s, q, k)) return 0;
    if (k == PAWN && PawnCnt[s][colOf(q)] != 0) return 0;
    return 1;
}
