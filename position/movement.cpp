/*
 * Builds, for each movement type and from-square, two successor tables that let a caller walk the
 * target squares without handling offsets or board edges. nextpos continues along the current ray,
 * nextdir abandons it for the start of the next one, and both lead back to the from-square when
 * the walk is over.
 */
#include "position/movement.h"

uint8_t nextpos[kMoveTypes][kSquares][kSquares];
uint8_t nextdir[kMoveTypes][kSquares][kSquares];

void ensureMovementTables() {
    static bool built = false;
    if (!built) buildMovementTables();
    built = true;
}

void buildMovementTables() {
    // Filling with f makes the walk of a piece without targets end at its first step.
    for (int t = 0; t < kMoveTypes; t++)
        for (int f = 0; f < kSquares; f++)
            for (int x = 0; x < kSquares; x++) nextpos[t][f][x] = nextdir[t][f][x] = uint8_t(f);

    for (int t = 0; t < kMoveTypes; t++) {
        for (int f = 0; f < kSquares; f++) {
            int rays[8][8], rayLen[8], nrays = 0;
            const int mb = kMailboxOrigin + 11 * rowOf(f) + colOf(f);
            for (int slot = 0; slot < 8; slot++) {
                const int off = kOffsets[t][slot];
                if (off == 0) continue;
                int len = 0;
                for (int i = mb + off; len < directionRange(t, off) && i >= 0 && i < kMailboxSize && kMailbox.v[i] >= 0; i += off)
                    rays[nrays][len++] = kMailbox.v[i];
                if (len > 0) rayLen[nrays++] = len;
            }
            if (nrays == 0) continue;
            uint8_t* pos = nextpos[t][f];
            uint8_t* dir = nextdir[t][f];
            pos[f] = dir[f] = uint8_t(rays[0][0]);
            for (int r = 0; r < nrays; r++) {
                const int nextStart = r + 1 < nrays ? rays[r + 1][0] : f;
                for (int i = 0; i < rayLen[r]; i++) {
                    // With rays a, b and c alone, nextpos runs f, a, b, c, f, while nextdir jumps
                    // from a to c.
                    const int s = rays[r][i];
                    dir[s] = uint8_t(nextStart);
                    pos[s] = uint8_t(i + 1 < rayLen[r] ? rays[r][i + 1] : nextStart);
                }
            }
        }
    }
}
