#include "usi/go.h"

uint8_t isTsumeThink;
uint8_t isInfinite;
int64_t tsumeLimitTime;

void goCommand(const char*) {}
void goMateCommand(const char*) {}
void parseGoMate(const char*) {}
