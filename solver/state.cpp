#include "solver/state.h"

FlagRecord flag;

uint8_t solved;
int16_t Sdepth;
int32_t SdepthBak;
PnDn MaxSearchPN;
int16_t MaxSearchDepth;
uint8_t InHenbetsu;
uint8_t disproofFirst;
int64_t expansionLimit;
uint8_t global_is_new;
uint8_t global_mode;
uint8_t global_domi;
uint8_t master;
int64_t my_tsumeLimitTime;
PnDn global_pn;

uint64_t NodeCnt;
int64_t NodeExp;
int64_t ReExp;

int16_t muda_piece;
uint16_t sim_black_move;
uint16_t sim_black_piece;

int16_t PrVar[kPathSize];
int16_t PrSol[kPathSize];
int16_t PrIni[kPathSize];
int16_t PrBest[kPathSize];
int16_t bestMatePlies;

int32_t tsume_teban;
int32_t num_yotsume;
int32_t pv_count;
int16_t g_score;

std::atomic<int32_t> isStopReceivedVandrel;
