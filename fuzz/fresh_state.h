// The engine's state as a fresh process has it, saved by a fuzz target before
// its first input and given back before every input: the position, the loop
// state and options, one search thread, the table (released, at its
// start-up size) and the solver's memory of the previous solve. Saving it
// also caps the table for the fuzzer's memory limit.
#pragma once

void saveFreshState();
void restoreFreshState();
