#include "search/state.h"

int16_t MaxSearchDepth;
uint8_t depthLimitOn;
uint8_t InHenbetsu;
uint8_t disproofFirst;
int64_t expansionLimit;
uint8_t global_domi;
uint8_t master;
uint8_t lineWalk;
PnDn global_pn;

uint64_t NodeCnt;
int64_t NodeExp;
int64_t ReExp;

int16_t muda_piece;
uint16_t sim_black_move;
uint16_t sim_black_piece;
