// Karvelo: a tsume shogi solver speaking USI.
#include "usi/loop.h"

int main() { return usiMain(); }
