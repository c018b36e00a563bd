#include "movegen/movegen.h"

int genSide;
int genOpp;
int genOwnKing;
int genOppKing;
TreeEntry* genCursor;
int genCount;
uint8_t treeFull;
uint8_t sliderReach[kSquares];
uint8_t ownKingChecked;
uint8_t genExistenceOnly;
int16_t droppawnblack;
uint8_t tumiagari;

int isDropLegal(int k, int s, int q) {
    if (board[q] != EMPTY) return 0;
    if (!mayStayUnpromoted(s, q, k)) return 0;
    if (k == PAWN && PawnCnt[s][colOf(q)] != 0) return 0;
    return 1;
}
