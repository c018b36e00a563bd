#include "position/keys.h"


uint64_t hashcode[2][KIND_NB][kSquares][2];
thread_local constinit uint64_t hashkey;
thread_local constinit uint64_t hashbd;
thread_local constinit uint64_t hashbd2;
thread_local constinit uint64_t hashseq;
thread_local constinit uint64_t capbit;

namespace {

uint64_t randomState = 1;
bool keysFilled = false;

// Lowest and highest bit of a unary hand field.
inline int fieldLow(int kind) { return kind <= GOLD ? 4 * kind - 8 : 2 * kind + 4; }
inline int fieldWidth(int kind) { return kind <= GOLD ? 4 : 2; }

}  // namespace

void ensureKeys() {
    if (keysFilled) return;
    keysFilled = true;
    seedRandom(1);
    for (int s = 0; s < 2; s++)
        for (int k = 1; k < KIND_NB; k++)
            for (int sq = 0; sq < kSquares; sq++) {
                uint64_t r1 = random16(), r2 = random16(), r3 = random16(), r4 = random16();
                hashcode[s][k][sq][0] = r1 + r2 * 65536;
                hashcode[s][k][sq][1] = r3 + r4 * 65536;
            }
}

uint16_t random16() {
    randomState = randomState * 1103515245 + 12345;
    return uint16_t(randomState >> 16);
}

void seedRandom(uint32_t seed) { randomState = seed; }

void hashMovePiece(int s, int k, int from, int to) {
    if (from >= 0) {
        if (from <= 80) hashToggle(s, k, from);
        else hashHandRemove(s, k);
    }
    if (to >= 0) {
        if (to <= 80) hashToggle(s, k, to);
        else hashHandAdd(s, k);
    }
}

void hashPath(int s, int k, int from, int to) {
    const uint64_t v = hashcode[s][k][to][1];
    const uint64_t u = from <= 80 ? hashcode[s][k][from][1] : uint64_t(GameCnt + 1);
    hashbd2 ^= u + v;
    // The sequence key's term is mixed with the ply through a multiply and
    // shift (the finaliser of MurmurHash3): a term only added to or XORed
    // with the ply would cancel out when two moves swap plies.
    uint64_t term = (u + v) ^ uint64_t(GameCnt) * 0x9E3779B97F4A7C15;
    term *= 0xFF51AFD7ED558CCD;
    hashseq ^= term ^ term >> 33;
}

void setupPosition() {
    for (auto& side : PawnCnt)
        for (auto& n : side) n = 0;
    PieceCnt[0] = PieceCnt[1] = 0;
    hashkey = hashbd = hashbd2 = hashseq = 0;
    sougyoku = 0;
    for (int sq = 0; sq < kSquares; sq++) {
        if (color[sq] == kNoSide || board[sq] == EMPTY) continue;
        const int s = color[sq], k = board[sq];
        if (k == PAWN) PawnCnt[s][colOf(sq)]++;
        if (k == KING) {
            PieceList[s][0] = int16_t(sq);
            Pindex[sq] = 0;
            if (s == 0) sougyoku = 1;
        } else {
            PieceList[s][++PieceCnt[s]] = int16_t(sq);
            Pindex[sq] = PieceCnt[s];
        }
        hashkey ^= hashcode[s][k][sq][0];
        hashbd ^= hashcode[s][k][sq][1];
    }
    hashbd2 = hashseq = hashbd;
    // Counts beyond a field's width are clipped so that no hand bit spills into the marks.
    const int pawns = Captured[0][PAWN] < 0 ? 0 : Captured[0][PAWN] > 31 ? 31 : Captured[0][PAWN];
    capbit = uint64_t(pawns) * kPawnUnit;
    for (int k = LANCE; k <= ROOK; k++) {
        const int n = Captured[0][k] < 0 ? 0 : Captured[0][k] > fieldWidth(k) ? fieldWidth(k) : Captured[0][k];
        capbit |= ((uint64_t(1) << n) - 1) << fieldLow(k);
    }
}
