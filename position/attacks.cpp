#include "position/attacks.h"

#include <cstring>
#include <initializer_list>

#include "position/movement.h"

thread_local constinit AttackMap attackMaps[2];
thread_local constinit uint8_t do_atak;
thread_local constinit uint8_t mv_sq[kSquares];
thread_local constinit int16_t check_piece;
thread_local constinit uint8_t cp_atak;
thread_local constinit uint8_t CpList[kSquares];

namespace {

thread_local constinit uint8_t pinned[kSquares];  // side-1 pieces standing right in front of their king on a slider's line

inline void addAttack(AttackMap map, int x, uint64_t bit) { map[x] = (map[x] + 1) | bit; }

// Number of list entries walked: entries PieceCnt..1, then the king if the side has one.
inline bool includesKing(int side) { return side == 1 || sougyoku; }

enum class Extra { None, Check, Xray, Unpinned };

// With near set, only the entries of the square centre, the squares next to
// it and the square extra are made right: only they are cleared, and pieces
// that step (rather than slide) are walked only when they stand close enough
// to reach one of them. The check analysis and the pins are not kept then.
template <Extra mode, bool near = false>
void fillMap(int side, AttackMap map, int centre = 0, int extra = 0) {
    const bool analyse = !near && mode == Extra::Check && do_atak && side == 0;
    const bool recordCp = !near && mode == Extra::Check && cp_atak;
    if (near) {
        map[centre] = map[extra] = 0;
        const uint8_t* kd = nextdir[kKingType][centre];
        for (int q = kd[centre]; q != centre; q = kd[q]) map[q] = 0;
    } else {
        std::memset(map, 0, sizeof(AttackMap));
        if (analyse) std::memset(mv_sq, 0, sizeof mv_sq);
        if (recordCp) std::memset(CpList, 0, sizeof CpList);
        if (mode == Extra::Xray) std::memset(pinned, 0, sizeof pinned);
    }
    const int oppKing = PieceList[side ^ 1][0];
    const int last = includesKing(side) ? 0 : 1;
    for (int i = PieceCnt[side]; i >= last; i--) {
        const int f = PieceList[side][i];
        if (mode == Extra::Unpinned && pinned[f]) continue;
        const int k = board[f];
        // A stepping piece reaches two squares away at most (a knight).
        if (near && !sweep[k] && kingDistance(f, centre) > 3 && kingDistance(f, extra) > 2) continue;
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
                        else if (!near && pos[x] == oppKing) pinned[x] = 1;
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

// How square a relates to square b: the direction from a to b in bits 0..2
// with kNear (b next to a) or kLine (b further along that line), or kJump0 /
// kJump1 when a knight of side 0 / side 1 on a attacks b; 0 otherwise.
constexpr uint8_t kNear = 8, kLine = 16, kJump0 = 32, kJump1 = 64;
constexpr auto kRelation = [] {
    struct { uint8_t v[kSquares][kSquares]; } r{};
    for (int a = 0; a < kSquares; a++) {
        for (int d = 0; d < 8; d++) {
            uint8_t near = kNear;
            for (int i = mailboxOf(a) + kDirOffset[d]; kMailbox.v[i] >= 0; i += kDirOffset[d]) {
                r.v[a][kMailbox.v[i]] = uint8_t(d | near);
                near = kLine;
            }
        }
        for (const int jump : {21, 23}) {
            if (const int b = kMailbox.v[mailboxOf(a) + jump]; b >= 0) r.v[a][b] = kJump0;
            if (const int b = kMailbox.v[mailboxOf(a) - jump]; b >= 0) r.v[a][b] = kJump1;
        }
    }
    return r;
}();

// Nothing stands strictly between a and b on the line in direction d from a,
// except, when passKing is that square, a king right in front of b.
inline bool clearLine(int a, int b, int d, int passKing) {
    const int off = kDirOffset[d];
    for (int i = mailboxOf(a) + off;; i += off) {
        const int s = kMailbox.v[i];
        if (s == b) return true;
        if (color[s] != kNoSide && !(s == passKing && kMailbox.v[i + off] == b)) return false;
    }
}

// The first occupied square walking from q in direction d, -1 if none.
inline int firstOccupied(int q, int d) {
    const int off = kDirOffset[d];
    for (int i = mailboxOf(q) + off;; i += off) {
        const int y = kMailbox.v[i];
        if (y < 0 || color[y] != kNoSide) return y;
    }
}

// Whether the piece on y is a slider of the side that moves back along
// direction d: met behind a piece on a line, it attacks through that piece.
inline bool slidesBack(int y, int side, int d) {
    return y >= 0 && color[y] == side && (slideDirs[ptype[side][board[y]]] >> (7 - d) & 1);
}

// Whether the piece of the side on y, met first from q in direction d,
// attacks q back along that line.
inline bool attacksBack(int y, int q, int side, int d) {
    const int t = ptype[side][board[y]];
    return color[y] == side && ((kRelation.v[q][y] & kNear ? stepDirs[t] : slideDirs[t]) >> (7 - d) & 1);
}

// Whether the side's piece on y attacks q, nothing standing between them but,
// when passKing is that square, a king right in front of q.
inline bool reaches(int y, int q, int side, int passKing) {
    const int r = kRelation.v[y][q];
    const int t = ptype[side][board[y]];
    const int d = r & 7;
    if (r & kNear) return stepDirs[t] >> d & 1;
    if (r & kLine) return (slideDirs[t] >> d & 1) && clearLine(y, q, d, passKing);
    return (r & (side == 0 ? kJump0 : kJump1)) && board[y] == KNIGHT;
}

// Side-1 piece on g directly in front of its king on the line of a side-0
// slider: the pins computeAttacksXray (0, .) marks.
bool pinnedToKing(int g) {
    const int k = PieceList[1][0];
    const int r = kRelation.v[k][g];
    if (!(r & kNear)) return false;
    const int d = r & 7;
    return slidesBack(firstOccupied(g, d), 0, d);
}

// Fewest pieces at which walking outwards from the square beats asking every
// piece of the side.
constexpr int kRayQueryPieces = 10;

// Calls visit(square) for every piece of the side that attacks q (leaving out
// pinned side-1 pieces when unpinnedOnly), until visit returns true. With
// lists allowed and few pieces, each piece is asked through the relation
// table. Otherwise, from q each direction is walked to its first occupied
// square: a piece there attacks q if its type steps (next to q) or slides
// (further away) back along that direction; knights are looked up on their
// two squares. The walk reads the board only.
template <bool unpinnedOnly, bool listsAllowed, class Visit>
inline void visitAttackers(int q, int side, Visit&& visit) {
    if (listsAllowed && PieceCnt[side] < kRayQueryPieces) {
        const int last = includesKing(side) ? 0 : 1;
        for (int i = PieceCnt[side]; i >= last; i--) {
            const int y = PieceList[side][i];
            if (!reaches(y, q, side, -1)) continue;
            if (unpinnedOnly && pinnedToKing(y)) continue;
            if (visit(y)) return;
        }
        return;
    }
    for (int d = 0; d < 8; d++) {
        const int y = firstOccupied(q, d);
        if (y < 0 || !attacksBack(y, q, side, d)) continue;
        if (unpinnedOnly && pinnedToKing(y)) continue;
        if (visit(y)) return;
    }
    // A side-0 knight jumps +21 and +23 on the mailbox, a side-1 knight -21 and -23.
    const int m = mailboxOf(q);
    const int jump = side == 0 ? -21 : 21, step = side == 0 ? -2 : 2;
    for (int j = 0; j < 2; j++) {
        const int y = kMailbox.v[m + jump + j * step];
        if (y < 0 || color[y] != side || board[y] != KNIGHT) continue;
        if (unpinnedOnly && pinnedToKing(y)) continue;
        if (visit(y)) return;
    }
}

template <bool unpinnedOnly>
uint64_t entryOf(int q, int side) {
    uint64_t e = 0;
    visitAttackers<unpinnedOnly, true>(q, side, [&](int y) {
        e = (e + 1) | control[board[y]];
        return false;
    });
    return e;
}

}  // namespace

uint64_t attackEntry(int q, int side) { return entryOf<false>(q, side); }
uint64_t unpinnedAttackEntry(int q) { return entryOf<true>(q, 1); }

void markAttackersOf(int q, int side) {
    std::memset(CpList, 0, sizeof CpList);
    visitAttackers<false, true>(q, side, [](int y) {
        CpList[y] = 1;
        return false;
    });
}

void computeAttacks(int side, AttackMap map) { fillMap<Extra::Check>(side, map); }
void computeAttacksXray(int side, AttackMap map) { fillMap<Extra::Xray>(side, map); }
void computeAttacksUnpinned(int side, AttackMap map) { fillMap<Extra::Unpinned>(side, map); }
void computeAttacksNear(int side, AttackMap map, int centre, int extra, bool xray) {
    if (xray) fillMap<Extra::Xray, true>(side, map, centre, extra);
    else fillMap<Extra::None, true>(side, map, centre, extra);
}

int isAttacked(int q, int s) {
    int found = 0;
    visitAttackers<false, false>(q, s, [&](int) { return (found = 1); });
    return found;
}

int givesCheck(int a, int s, int f, int x) {
    if (reaches(x, a, s, -1)) return 1;
    return !isDropFrom(f) && attackedThrough(a, f, s);
}

int wouldAttack(int a, int s, int kind, int f, int x) {
    const int r = kRelation.v[x][a];
    const int t = ptype[s][kind];
    const int d = r & 7;
    if (r & kNear) return stepDirs[t] >> d & 1;
    if (!(r & kLine)) return (r & (s == 0 ? kJump0 : kJump1)) && kind == KNIGHT;
    if (!(slideDirs[t] >> d & 1)) return 0;
    const int off = kDirOffset[d];
    for (int i = mailboxOf(x) + off;; i += off) {
        const int q = kMailbox.v[i];
        if (q == a) return 1;
        if (q != f && color[q] != kNoSide) return 0;
    }
}

int attackedThrough(int q, int g, int side) {
    const int r = kRelation.v[q][g];
    if (!(r & (kNear | kLine))) return 0;
    const int d = r & 7;
    const int y = firstOccupied(q, d);
    return y >= 0 && attacksBack(y, q, side, d);
}

void markSliderAttacks(int side, uint8_t* marks) {
    std::memset(marks, 0, kSquares);
    const int last = includesKing(side) ? 0 : 1;
    for (int i = PieceCnt[side]; i >= last; i--) {
        const int f = PieceList[side][i];
        if (!sweep[board[f]]) continue;
        const int t = ptype[side][board[f]];
        const uint8_t* pos = nextpos[t][f];
        const uint8_t* dir = nextdir[t][f];
        for (int x = pos[f]; x != f; x = color[x] == kNoSide ? pos[x] : dir[x]) marks[x] = 1;
    }
}

void markDiscoverers(int king, int side, uint8_t* marks) {
    for (int d = 0; d < 8; d++) {
        const int f = firstOccupied(king, d);
        if (f < 0 || color[f] != side) continue;
        if (slidesBack(firstOccupied(f, d), side, d)) marks[f] = 2;
    }
}

int mayStayUnpromoted(int side, int sq, int kind) {
    if (kind == PAWN || kind == LANCE) return side == 0 ? sq < 72 : sq > 8;
    if (kind == KNIGHT) return side == 0 ? sq < 63 : sq > 17;
    return 1;
}
