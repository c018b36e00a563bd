#include "position/board.h"

int16_t board[kSquares];
// Empty until the first position command: a board line that stops short
// leaves the squares it did not reach empty, never owned by side 0.
int16_t color[kSquares] = {
    2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2,
};
int16_t PieceList[2][kSquares];
int16_t PieceCnt[2];
int16_t Pindex[kSquares];
int16_t PawnCnt[2][9];
int16_t Captured[2][KIND_NB];

GameRecord GameList[kPathSize];
int16_t GameCnt;
int16_t GamePly;

TreeEntry Tree[kTreeSize];
int16_t TrPnt[kPathSize];

uint8_t sougyoku;
uint8_t symmetry;
