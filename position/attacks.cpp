#include "position/attacks.h"

#include <cstring>

#include "position/movement.h"

AttackMap attackMaps[4];
uint8_t do_atak;
uint8_t mv_sq[kSquares];
int16_t check_piece;
uint8_t cp_atak;
uint8_t CpList[kSquares];

namespace {

uint8_t pinned[kSquares];  // side-1 pieces standing right in front of their king on a slider's line

constexpr int kKingType = 9, kBishopType = 5, kRookType = 6;

inline void addAttack(AttackMap map, int x, uint64_t bit) { map[x] = (map[x] + 1) | bit; }

// Number of list entries walked: entries PieceCnt..1, then the king if the side has one.
inline bool includesKing(int side) { return side == 1 || sougyoku; }

enum class Extra { None, Check, Xray, Unpinned };

template <Extra mode>
void fillMap(int side, AttackMap map) {
    std::memset(map, 0, sizeof(AttackMap));
    const bool analyse = mode == Extra::Check && do_atak && side == 0;
    const bool recordCp = mode == Extra::Check && cp_atak;
    if (analyse) std::memset(mv_sq, 0, sizeof mv_sq);
    if (recordCp) std::memset(CpList, 0, sizeof CpList);
    if (mode == Extra::Xray) std::memset(pinned, 0, sizeof pinned);
    const int oppKing = PieceList[side ^ 1][0];
    const int last = includesKing(side) ? 0 : 1;
    for (int i = PieceCnt[side]; i >= last; i--) {
        const int f = PieceList[side][i];
        if (mode == Extra::Unpinned && pinned[f]) continue;
        const int k = board[f];
        const uint64_t b = control[k];
        const int t = ptype[side][k];
        const uint8_t* pos = nextpos[t][f];
        const uint8_t* dir = nextdir[t][f];
        if (sweep[k]) {
            int rayStart = pos[f];
            for (int x = pos[f]; x != f;) {
                addAttack(map, x, b);
                if (recordCp && x == check_piece) CpList[f] = 1;
                if (analyse && x == oppKing) {
                    mv_sq[f] = 1;
                    for (int y = rayStart; y != oppKing; y = pos[y]) mv_sq[y] = 1;
                }
                int next;
                if (color[x] == kNoSide) {
                    next = pos[x];
                    if (next == dir[x]) rayStart = next;
                } else {
                    if (mode == Extra::Xray && color[x] == (side ^ 1) && pos[x] != dir[x]) {
                        if (x == oppKing) addAttack(map, pos[x], b);
                        else if (pos[x] == oppKing) pinned[x] = 1;
                    }
                    next = dir[x];
                    rayStart = next;
                }
                x = next;
            }
        } else {
            for (int x = dir[f]; x != f; x = dir[x]) {
                addAttack(map, x, b);
                if (recordCp && x == check_piece) CpList[f] = 1;
                if (analyse && x == oppKing) check_piece = int16_t(f);
            }
        }
    }
}

// First occupied square on each ray of the type from q: 1 if one holds a
// piece of the side whose unpromoted kind is wanted.
int sliderHits(int q, int side, int type, int wanted) {
    const uint8_t* pos = nextpos[type][q];
    const uint8_t* dir = nextdir[type][q];
    for (int x = pos[q]; x != q;) {
        if (color[x] == kNoSide) {
            x = pos[x];
        } else {
            if (color[x] == side && unpromoted[board[x]] == wanted) return 1;
            x = dir[x];
        }
    }
    return 0;
}

// 1 if a piece of the side on a square next to q attacks q.
int adjacentHits(int q, int side) {
    const uint8_t* kd = nextdir[kKingType][q];
    for (int g = kd[q]; g != q; g = kd[g]) {
        if (color[g] != side) continue;
        const int t = ptype[side][board[g]];
        const uint8_t* dir = nextdir[t][g];
        for (int x = dir[g]; x != g; x = dir[x])
            if (x == q) return 1;
    }
    return 0;
}

int lanceHits(int q, int side) {
    const int t = ptype[side ^ 1][LANCE];
    const uint8_t* pos = nextpos[t][q];
    for (int x = pos[q]; x != q; x = pos[x])
        if (color[x] != kNoSide) return color[x] == side && board[x] == LANCE;
    return 0;
}

int knightHits(int q, int side) {
    const int t = ptype[side ^ 1][KNIGHT];
    const uint8_t* dir = nextdir[t][q];
    for (int x = dir[q]; x != q; x = dir[x])
        if (color[x] == side && board[x] == KNIGHT) return 1;
    return 0;
}

}  // namespace

void computeAttacks(int side, AttackMap map) { fillMap<Extra::Check>(side, map); }
void computeAttacksXray(int side, AttackMap map) { fillMap<Extra::Xray>(side, map); }
void computeAttacksUnpinned(int side, AttackMap map) { fillMap<Extra::Unpinned>(side, map); }

int isAttacked(int q, int s) {
    return adjacentHits(q, s) || sliderHits(q, s, kBishopType, BISHOP) || sliderHits(q, s, kRookType, ROOK) ||
           lanceHits(q, s) || knightHits(q, s);
}

int givesCheck(int a, int s, int f, int x, const AttackMap m) {
    const int k = board[x];
    const bool boardMove = !isDropFrom(f);
    if (kingDistance(a, x) == 1 && adjacentHits(a, s)) return 1;
    if ((unpromoted[k] == BISHOP || (boardMove && (m[f] & 0x1800))) && sliderHits(a, s, kBishopType, BISHOP)) return 1;
    if ((unpromoted[k] == ROOK || (boardMove && (m[f] & 0x600))) && sliderHits(a, s, kRookType, ROOK)) return 1;
    if ((k == LANCE || (boardMove && (m[f] & 0x80000))) && lanceHits(a, s)) return 1;
    if (k == KNIGHT && knightHits(a, s)) return 1;
    return 0;
}

int mayStayUnpromoted(int side, int sq, int kind) {
    if (kind == PAWN || kind == LANCE) return side == 0 ? sq < 72 : sq > 8;
    if (kind == KNIGHT) return side == 0 ? sq < 63 : sq > 17;
    return 1;
}
