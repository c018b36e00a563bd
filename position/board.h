// The one position in memory, the move and hand codes, the game record,
// the search's move stack and the constant piece tables.
//
// Internally the attacker (the side to move at the root) is always side 0
// and the defender side 1; position setup turns the board when white is the
// attacker. Square = 9 * row + col, row 0 is side 0's back rank and side 0
// moves towards higher rows.
#pragma once

#include <cstdint>

using Square = int16_t;     // 0..80
using Side = int16_t;       // 0 attacker, 1 defender, 2 empty (as an owner)
using PieceKind = int16_t;  // 0..14, see the table below
using Move = uint16_t;      // from-byte * 256 + to-byte; bit 7 of to = promote
using HandCode = uint64_t;  // the attacker's hand packed in 25 bits

constexpr int kSquares = 81;
constexpr int kPathSize = 2000;   // entries of GameList, TrPnt and the solution lists
// Entries of Tree: 20 moves a node on average along a path of 1600 plies (the
// longest compositions keep fewer than 3 a node on their paths). A node whose
// moves do not fit is left unsolved. TrPnt's 16-bit entries index all of it.
constexpr int kTreeSize = 32000;
static_assert(kTreeSize <= INT16_MAX);

// Piece kinds.
enum : PieceKind {
    EMPTY = 0, PAWN = 1, LANCE = 2, KNIGHT = 3, SILVER = 4, GOLD = 5, BISHOP = 6, ROOK = 7,
    PPAWN = 8, PLANCE = 9, PKNIGHT = 10, PSILVER = 11, HORSE = 12, DRAGON = 13, KING = 14,
    KIND_NB = 15
};

constexpr int kNoSide = 2;
constexpr int kDropBase0 = 81;   // from-byte of a side-0 drop = 81 + kind
constexpr int kDropBase1 = 96;   // from-byte of a side-1 drop = 96 + kind
constexpr int kPromoteBit = 0x80;

inline constexpr int moveFrom(Move m) { return m >> 8; }
inline constexpr int moveTo(Move m) { return m & 0x7F; }
inline constexpr bool isDropFrom(int fromByte) { return fromByte > 80; }
inline constexpr int dropBase(int side) { return side == 0 ? kDropBase0 : kDropBase1; }
inline constexpr int droppedKind(int fromByte) {
    return fromByte >= kDropBase1 ? fromByte - kDropBase1 : fromByte - kDropBase0;
}
inline constexpr int rowOf(int sq) { return sq / 9; }
inline constexpr int colOf(int sq) { return sq % 9; }
inline constexpr int absDiff(int a, int b) { return a > b ? a - b : b - a; }
// Larger of the row and column distances (king moves between the squares),
// from a table: the search asks it for nearly every candidate.
inline constexpr auto kKingDistance = [] {
    struct { uint8_t v[kSquares][kSquares]; } d{};
    for (int a = 0; a < kSquares; a++)
        for (int b = 0; b < kSquares; b++) {
            const int dr = absDiff(rowOf(a), rowOf(b)), dc = absDiff(colOf(a), colOf(b));
            d.v[a][b] = uint8_t(dr > dc ? dr : dc);
        }
    return d;
}();
inline constexpr int kingDistance(int a, int b) { return kKingDistance.v[a][b]; }
// Pawns, lances, knights, silvers, bishops and rooks promote.
inline constexpr bool canPromote(int kind) {
    return (kind >= PAWN && kind <= SILVER) || kind == BISHOP || kind == ROOK;
}
// A move may promote when its from- or to-square lies in the side's zone.
inline constexpr bool inPromotionZone(int side, int sq) { return side == 0 ? sq >= 54 : sq <= 26; }

// Proof and disproof numbers. kPnInfinite is a proof number of a position
// shown not to mate, or a disproof number of a mated one; sums of finite
// numbers saturate at kPnMax, which is also the largest threshold.
using PnDn = int32_t;
constexpr PnDn kPnInfinite = 1 << 30;
constexpr PnDn kPnMax = kPnInfinite - 1;
inline constexpr PnDn pnAdd(PnDn a, PnDn b) {
    if (a >= kPnInfinite || b >= kPnInfinite) return kPnInfinite;
    return a + b < kPnMax ? a + b : kPnMax;
}
// A number has reached its threshold. A threshold of kPnMax stands for no
// threshold at all: only an infinite number reaches it, so a search given it
// goes on until the node is solved however large its numbers grow.
inline bool reached(PnDn n, PnDn th) { return th >= kPnMax ? n >= kPnInfinite : n >= th; }

// Game record entry: the move played and what stood on its to-square.
struct GameRecord {
    uint16_t move;
    int16_t capturedKind;
    int16_t capturedSide;
};
static_assert(sizeof(GameRecord) == 6);

// One candidate move of a search node, with its child's numbers.
struct TreeEntry {
    uint8_t from;     // square or drop code
    uint8_t to;       // square, bit 7 = promote
    uint16_t reply;   // table best move of the child position, 0 if none
    int16_t score;    // child value: estimate from generation, later the search result
    int16_t order;    // static ordering key, smaller first
    PnDn pn;          // child proof number
    PnDn dn;          // child disproof number
};
static_assert(sizeof(TreeEntry) == 16);

inline Move entryMove(const TreeEntry& e) { return Move(e.from << 8 | e.to); }
// A move as an entry to make, with no search numbers.
inline TreeEntry entryOf(uint16_t m) {
    TreeEntry e{};
    e.from = uint8_t(m >> 8);
    e.to = uint8_t(m & 0xFF);
    return e;
}

// --- The position (written by position setup and by make/unmake) ---
extern thread_local constinit int16_t board[kSquares];        // kind on each square, 0 = empty
extern thread_local constinit int16_t color[kSquares];        // owner of each square, 2 = empty
extern thread_local constinit int16_t PieceList[2][kSquares]; // [side][0] = king square, [1..PieceCnt] other pieces
extern thread_local constinit int16_t PieceCnt[2];            // non-king pieces of each side on the board
extern thread_local constinit int16_t Pindex[kSquares];       // index of the square's piece in its side's list
extern thread_local constinit int16_t PawnCnt[2][9];          // unpromoted pawns per side and column
extern thread_local constinit int16_t Captured[2][KIND_NB];   // pieces in hand per side and kind (1..7 used)

// --- Path from the root (written by the full make/unmake) ---
extern thread_local constinit GameRecord GameList[kPathSize]; // entry i = i-th move from the root (entry 0 unused)
extern thread_local constinit int16_t GameCnt;                // moves currently made from the root
extern thread_local constinit int16_t GamePly;                // ply of the current search node (1 at the root)

// --- Search move stack (written by move generation and the node searches) ---
extern thread_local constinit TreeEntry Tree[kTreeSize];      // moves of every node on the current path, stacked
extern thread_local constinit int16_t TrPnt[kPathSize];       // entry p = first Tree index of the node at ply p

// --- Problem flags ---
extern thread_local constinit uint8_t sougyoku;  // 1 when side 0 also has a king (set by setupPosition)
extern thread_local constinit uint8_t symmetry;  // 1 when the root is left-right symmetric (set by the solve entry)

// --- Constant tables, indexed by kind unless said otherwise ---

// Movement type of a side's piece of a kind (index into the movement tables).
inline constexpr int16_t ptype[2][KIND_NB] = {
    {0, 0, 1, 2, 3, 4, 5, 6, 4, 4, 4, 4, 7, 8, 9},
    {0, 10, 11, 12, 13, 14, 5, 6, 14, 14, 14, 14, 7, 8, 9},
};
inline constexpr int16_t promoted[KIND_NB] = {0, 8, 9, 10, 11, 5, 12, 13, 8, 9, 10, 11, 12, 13, 14};
inline constexpr int16_t unpromoted[KIND_NB] = {0, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 6, 7, 14};
// 1 for the sliding kinds: lance, bishop, rook and their promoted bishop and rook.
inline constexpr int16_t sweep[KIND_NB] = {0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0};
// The kind's own bit in an attack map entry.
inline constexpr uint64_t control[KIND_NB] = {
    0,       0x200000, 0x80000, 0x40000, 0x8000, 0x2000, 0x1000, 0x400,
    0x100000, 0x20000, 0x10000, 0x4000,  0x800,  0x200,  0x100,
};
// HandCode field masks per hand kind (entry 0 unused).
inline constexpr uint64_t capture[8] = {0, 0x1F00000, 0xF, 0xF0, 0xF00, 0xF000, 0x30000, 0xC0000};

constexpr uint64_t kUnaryMask = 0xFFFFF;     // unary fields (lance .. rook)
constexpr uint64_t kHandMask = 0x1FFFFFF;    // all 25 hand bits
constexpr uint64_t kPawnUnit = 0x100000;     // one pawn in the base-2 pawn field
constexpr uint64_t kPawnField = 0x1F00000;

// Most pieces of each hand kind the game has (index = kind).
inline constexpr int16_t kMaxPieces[8] = {0, 18, 4, 4, 4, 4, 2, 2};

// Standard start position in this orientation.
inline constexpr int16_t Stboard[kSquares] = {
    2, 3, 4, 5, 14, 5, 4, 3, 2,
    0, 6, 0, 0, 0,  0, 0, 7, 0,
    1, 1, 1, 1, 1,  1, 1, 1, 1,
    0, 0, 0, 0, 0,  0, 0, 0, 0,
    0, 0, 0, 0, 0,  0, 0, 0, 0,
    0, 0, 0, 0, 0,  0, 0, 0, 0,
    1, 1, 1, 1, 1,  1, 1, 1, 1,
    0, 7, 0, 0, 0,  0, 0, 6, 0,
    2, 3, 4, 5, 14, 5, 4, 3, 2,
};
inline constexpr int16_t Stcolor[kSquares] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0,
    2, 0, 2, 2, 2, 2, 2, 0, 2,
    0, 0, 0, 0, 0, 0, 0, 0, 0,
    2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2,
    1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 1, 2, 2, 2, 2, 2, 1, 2,
    1, 1, 1, 1, 1, 1, 1, 1, 1,
};

// Number of pieces in the side's hand.
inline int handPieces(int side) {
    int n = 0;
    for (int k = PAWN; k <= ROOK; k++) n += Captured[side][k];
    return n;
}

// Union of two hands: unary fields OR-ed, the larger pawn count taken.
inline constexpr HandCode handUnion(HandCode a, HandCode b) {
    a &= kHandMask;
    b &= kHandMask;
    return ((a | b) & kUnaryMask) | ((a > b ? a : b) & ~kUnaryMask);
}
