#include "position/board.h"

thread_local constinit int16_t board[kSquares];
// Empty until the first position command: a board line that stops short
// leaves the squares it did not reach empty, never owned by side 0.
thread_local constinit int16_t color[kSquares] = {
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
thread_local constinit int16_t PieceList[2][kSquares];
thread_local constinit int16_t PieceCnt[2];
thread_local constinit int16_t Pindex[kSquares];
thread_local constinit int16_t PawnCnt[2][9];
thread_local constinit int16_t Captured[2][KIND_NB];

thread_local constinit GameRecord GameList[kPathSize]{};
thread_local constinit int16_t GameCnt;
thread_local constinit int16_t GamePly;

thread_local constinit TreeEntry Tree[kTreeSize]{};
thread_local constinit int16_t TrPnt[kPathSize];

thread_local constinit uint8_t sougyoku;
thread_local constinit uint8_t symmetry;
