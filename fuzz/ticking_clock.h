// The search clock of the fuzz targets: one millisecond per progress check
// (about one per node), and past a budget of checks a stop request, as a
// GUI's stop command would raise. Time limits and stops then fall on the same
// node in every run of an input.
#pragma once

#include <cstdint>

// Installs the clock (once) and starts a budget of progress checks.
void startTickingClock(uint64_t budget);
