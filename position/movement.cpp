#include "position/movement.h"

uint8_t nextpos[kMoveTypes][kSquares][kSquares];
uint8_t nextdir[kMoveTypes][kSquares][kSquares];

namespace {

// 11-column board with a border: square (row, col) sits at 23 + 11 * row + col.
constexpr int kMailboxSize = 143;
constexpr int kMailboxOrigin = 23;

constexpr auto kMailbox = [] {
    struct { int16_t v[kMailboxSize]; } m{};
    for (int i = 0; i < kMailboxSize; i++) m.v[i] = -1;
    for (int sq = 0; sq < kSquares; sq++) m.v[kMailboxOrigin + 11 * rowOf(sq) + colOf(sq)] = int16_t(sq);
    return m;
}();
static_assert(kMailbox.v[23] == 0 && kMailbox.v[119] == 80);

// Mailbox offsets per movement type (0 = empty slot), in walk order.
constexpr int8_t kOffsets[kMoveTypes][8] = {
    {11},                                   // side-0 pawn
    {11},                                   // side-0 lance
    {21, 23},                               // side-0 knight
    {10, 11, 12, -12, -10},                 // side-0 silver
    {10, 11, 12, -1, 1, -11},               // side-0 gold
    {10, 12, -12, -10},                     // bishop
    {11, -1, 1, -11},                       // rook
    {10, 11, 12, -1, 1, -12, -11, -10},     // promoted bishop
    {10, 11, 12, -1, 1, -12, -11, -10},     // promoted rook
    {10, 11, 12, -1, 1, -12, -11, -10},     // king
    {-11},                                  // side-1 pawn
    {-11},                                  // side-1 lance
    {-21, -23},                             // side-1 knight
    {-10, -11, -12, 12, 10},                // side-1 silver
    {-10, -11, -12, 1, -1, 11},             // side-1 gold
};
constexpr int kRange[kMoveTypes] = {1, 8, 1, 1, 1, 8, 8, 8, 8, 1, 1, 8, 1, 1, 1};

constexpr bool isDiagonal(int offset) { return offset == 10 || offset == 12 || offset == -10 || offset == -12; }

// Range of one direction slot, with the one-step cut of the promoted bishop and rook.
int slotRange(int type, int offset) {
    if (type == 7 && !isDiagonal(offset)) return 1;
    if (type == 8 && isDiagonal(offset)) return 1;
    return kRange[type];
}

}  // namespace

void ensureMovementTables() {
    static bool built = false;
    if (!built) buildMovementTables();
    built = true;
}

void buildMovementTables() {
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
                for (int i = mb + off; len < slotRange(t, off) && i >= 0 && i < kMailboxSize && kMailbox.v[i] >= 0; i += off)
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
                    const int s = rays[r][i];
                    dir[s] = uint8_t(nextStart);
                    pos[s] = uint8_t(i + 1 < rayLen[r] ? rays[r][i + 1] : nextStart);
                }
            }
        }
    }
}
