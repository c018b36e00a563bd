/*
 * Storage behind the solver state: plain globals that zero initialisation clears, except
 * global_is_new.
 */
#include "solver/state.h"

int16_t Sdepth;
int32_t SdepthBak;
SolveMode global_is_new = kSolve;
uint8_t global_mode;
int32_t num_yotsume;

int16_t PrVar[kPathSize];
int16_t PrSol[kPathSize];
int16_t PrIni[kPathSize];
int16_t PrBest[kPathSize];
int16_t bestMatePlies;
