// Random legal playouts from varied positions: every incremental update of the
// full and light make/unmake is compared with a fresh setup of the same board,
// every unmake with the position before the make, the attack maps and the
// check analysis with piece-by-piece counts, and the point tests and point
// queries with the maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "position/attacks.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "tests/brute_force.h"
#include "tests/test_position.h"

namespace {

// Two arrays of one type hold the same bytes. (Not memcmp: GCC's
// undefined-behaviour sanitizer takes a thread_local array passed to it for
// a null pointer.)
template <class T>
bool sameArrays(const T& a, const T& b) {
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    return std::equal(x, x + sizeof a, reinterpret_cast<const unsigned char*>(&b));
}

constexpr int kPlayoutsPerPosition = 8;
constexpr int kPliesPerPlayout = 100;

// Everything a make followed by its unmake must restore; the piece lists as
// sorted sets, since a restored capture goes to the end of its list.
struct PositionState {
    int16_t board[kSquares], color[kSquares], captured[2][KIND_NB], pawnCnt[2][9], pieceCnt[2];
    int16_t king[2];
    int16_t pieces[2][kSquares];  // entries 1..PieceCnt sorted, the rest 0
    uint64_t hashkey, hashbd, hashbd2, hashseq, capbit;
    int16_t gameCnt, gamePly;
};

PositionState currentState() {
    PositionState s{};
    std::memcpy(s.board, board, sizeof board);
    std::memcpy(s.color, color, sizeof color);
    std::memcpy(s.captured, Captured, sizeof Captured);
    std::memcpy(s.pawnCnt, PawnCnt, sizeof PawnCnt);
    std::memcpy(s.pieceCnt, PieceCnt, sizeof PieceCnt);
    for (int side = 0; side < 2; side++) {
        s.king[side] = side == 1 || sougyoku ? PieceList[side][0] : int16_t(-1);
        std::copy(PieceList[side] + 1, PieceList[side] + 1 + PieceCnt[side], s.pieces[side]);
        std::sort(s.pieces[side], s.pieces[side] + PieceCnt[side]);
    }
    s.hashkey = hashkey;
    s.hashbd = hashbd;
    s.hashbd2 = hashbd2;
    s.hashseq = hashseq;
    s.capbit = capbit;
    s.gameCnt = GameCnt;
    s.gamePly = GamePly;
    return s;
}

// Names of the parts that differ, empty when the two states are equal.
std::string stateDiff(const PositionState& a, const PositionState& b) {
    std::string d;
    const auto part = [&](const char* name, const void* x, const void* y, size_t n) {
        if (std::memcmp(x, y, n) != 0) d += std::string(" ") + name;
    };
    part("board", a.board, b.board, sizeof a.board);
    part("color", a.color, b.color, sizeof a.color);
    part("Captured", a.captured, b.captured, sizeof a.captured);
    part("PawnCnt", a.pawnCnt, b.pawnCnt, sizeof a.pawnCnt);
    part("PieceCnt", a.pieceCnt, b.pieceCnt, sizeof a.pieceCnt);
    part("kings", a.king, b.king, sizeof a.king);
    part("PieceList", a.pieces, b.pieces, sizeof a.pieces);
    part("hashkey", &a.hashkey, &b.hashkey, sizeof a.hashkey);
    part("hashbd", &a.hashbd, &b.hashbd, sizeof a.hashbd);
    part("hashbd2", &a.hashbd2, &b.hashbd2, sizeof a.hashbd2);
    part("hashseq", &a.hashseq, &b.hashseq, sizeof a.hashseq);
    part("capbit", &a.capbit, &b.capbit, sizeof a.capbit);
    part("GameCnt", &a.gameCnt, &b.gameCnt, sizeof a.gameCnt);
    part("GamePly", &a.gamePly, &b.gamePly, sizeof a.gamePly);
    return d;
}

std::string moveText(int side, Move m) {
    std::ostringstream o;
    o << "side " << side << " move " << moveFrom(m) << "->" << moveTo(m) << ((m & kPromoteBit) ? "+" : "");
    return o.str();
}

// The lists index exactly the pieces on the board, with Pindex pointing back.
std::string listErrors() {
    for (int side = 0; side < 2; side++) {
        int onBoard = 0;
        for (int sq = 0; sq < kSquares; sq++) onBoard += color[sq] == side && board[sq] != KING;
        if (onBoard != PieceCnt[side]) return "PieceCnt of side " + std::to_string(side);
        for (int i = side == 1 || sougyoku ? 0 : 1; i <= PieceCnt[side]; i++) {
            const int sq = PieceList[side][i];
            if (color[sq] != side || (board[sq] == KING) != (i == 0) || Pindex[sq] != i)
                return "list entry " + std::to_string(i) + " of side " + std::to_string(side);
        }
    }
    return "";
}

// Pieces of each kind on the board and in both hands never change in number.
std::vector<int> pieceCensus() {
    std::vector<int> n(KIND_NB, 0);
    for (int sq = 0; sq < kSquares; sq++) n[unpromoted[board[sq]]] += color[sq] != kNoSide;
    for (int k = PAWN; k <= ROOK; k++) n[k] += Captured[0][k] + Captured[1][k];
    return n;
}

// Compares the incremental keys (and for the full make the pawn files) with a
// fresh setupPosition of the same board, then restores all it overwrote.
// handDelta adjusts side 0's hand first, to what a full make would have left.
std::string freshSetupErrors(bool pawnsKept, int handKind = 0, int handDelta = 0) {
    int16_t list[2][kSquares], cnt[2], index[kSquares], pawns[2][9];
    std::memcpy(list, PieceList, sizeof list);
    std::memcpy(cnt, PieceCnt, sizeof cnt);
    std::memcpy(index, Pindex, sizeof index);
    std::memcpy(pawns, PawnCnt, sizeof pawns);
    const uint64_t key = hashkey, bd = hashbd, bd2 = hashbd2, seq = hashseq, cap = capbit;
    const uint8_t both = sougyoku;
    Captured[0][handKind] += int16_t(handDelta);
    setupPosition();
    Captured[0][handKind] -= int16_t(handDelta);
    std::string err;
    if (hashkey != key) err += " hashkey";
    if (hashbd != bd) err += " hashbd";
    if (capbit != cap) err += " capbit";
    if (sougyoku != both) err += " sougyoku";
    if (PieceCnt[0] != cnt[0] || PieceCnt[1] != cnt[1]) err += " PieceCnt";
    if (pawnsKept && !sameArrays(PawnCnt, pawns)) err += " PawnCnt";
    std::memcpy(PieceList, list, sizeof list);
    std::memcpy(PieceCnt, cnt, sizeof cnt);
    std::memcpy(Pindex, index, sizeof index);
    std::memcpy(PawnCnt, pawns, sizeof pawns);
    hashkey = key;
    hashbd = bd;
    hashbd2 = bd2;
    hashseq = seq;
    capbit = cap;
    sougyoku = both;
    return err;
}

// The maps equal a piece-by-piece count over the board, and the point tests
// (isAttacked, attackEntry, the slider marks) agree with them on every square.
void expectMapsAndPointTests(const AttackMap maps[2], const std::string& where) {
    for (int side = 0; side < 2; side++) {
        AttackMap expected;
        bruteForceAttacks(side, expected);
        uint8_t sliderMarks[kSquares];
        markSliderAttacks(side, sliderMarks);
        for (int sq = 0; sq < kSquares; sq++) {
            ASSERT_EQ(maps[side][sq], expected[sq]) << where << ": map entry " << sq << " side " << side;
            ASSERT_EQ(isAttacked(sq, side), maps[side][sq] != 0) << where << ": square " << sq << " side " << side;
            ASSERT_EQ(attackEntry(sq, side), maps[side][sq]) << where << ": point entry " << sq << " side " << side;
            ASSERT_EQ(sliderMarks[sq], (maps[side][sq] & 0x81E00) != 0) << where << ": slider mark " << sq << " side " << side;
        }
    }
}

// After a trial move of the attacker to x: side 1's point entries without
// pinned pieces equal the map of computeAttacksUnpinned after
// computeAttacksXray of side 0 has marked the pins, and side 0's maps near
// the defender's king equal the full ones there.
void expectTrialMoveEntries(int x, const std::string& where) {
    AttackMap xray, unpinned, plain, nearXray, nearPlain;
    computeAttacksXray(0, xray);
    computeAttacksUnpinned(1, unpinned);
    for (int sq = 0; sq < kSquares; sq++)
        ASSERT_EQ(unpinnedAttackEntry(sq), unpinned[sq]) << where << ": unpinned entry " << sq;
    computeAttacks(0, plain);
    std::memset(nearXray, 0xA5, sizeof nearXray);
    std::memset(nearPlain, 0xA5, sizeof nearPlain);
    const int king = PieceList[1][0];
    computeAttacksNear(0, nearXray, king, x, true);
    computeAttacksNear(0, nearPlain, king, x, false);
    for (int sq = 0; sq < kSquares; sq++) {
        if (kingDistance(sq, king) > 1 && sq != x) continue;
        ASSERT_EQ(nearXray[sq], xray[sq]) << where << ": x-ray entry near the king, " << sq;
        ASSERT_EQ(nearPlain[sq], plain[sq]) << where << ": entry near the king, " << sq;
    }
}

int sign(int v) { return (v > 0) - (v < 0); }

// The check analysis on side 1's king: mv_sq holds every checking slider of
// side 0 and the squares between it and the king, check_piece the non-sliding
// checker met last (lowest list index), CpList the side-1 pieces reaching it.
void expectCheckAnalysis(const AttackMap map0, const std::string& where) {
    const int king = PieceList[1][0];
    uint8_t lines[kSquares] = {};
    int contact = -1;
    for (int f = 0; f < kSquares; f++) {
        if (color[f] != 0 || !pieceAttacks(f, king)) continue;
        if (!sweep[board[f]]) {
            if (contact < 0 || Pindex[f] < Pindex[contact]) contact = f;
            continue;
        }
        const int dr = sign(rowOf(king) - rowOf(f)), dc = sign(colOf(king) - colOf(f));
        for (int q = f; q != king; q += 9 * dr + dc) lines[q] = 1;
    }
    AttackMap map;
    check_piece = -1;
    do_atak = 1;
    computeAttacks(0, map);
    do_atak = 0;
    ASSERT_EQ(std::memcmp(map, map0, sizeof map), 0) << where << ": the analysis changed the map";
    ASSERT_TRUE(sameArrays(mv_sq, lines)) << where << ": mv_sq";
    ASSERT_EQ(check_piece, contact) << where;
    if (contact < 0) return;
    cp_atak = 1;
    computeAttacks(1, map);
    cp_atak = 0;
    for (int q = 0; q < kSquares; q++)
        ASSERT_EQ(CpList[q], color[q] == 1 && pieceAttacks(q, contact)) << where << ": CpList on " << q;
    std::memset(CpList, 0xFF, sizeof CpList);
    markAttackersOf(contact, 1);
    for (int q = 0; q < kSquares; q++)
        ASSERT_EQ(CpList[q], color[q] == 1 && pieceAttacks(q, contact)) << where << ": markAttackersOf, CpList on " << q;
}

struct LightResult {
    int16_t board[kSquares], color[kSquares];
    uint64_t hashkey, hashbd, hashbd2, hashseq, capbit;
};

// The moves worth a light trial: every board move, the chosen move, and one
// drop of each kind in hand picked at random (drops are most of the moves of
// a large hand and exercise the same few lines of code).
std::vector<int> lightTrials(const Move* moves, int n, int chosen, std::mt19937& rng) {
    std::vector<int> trials, drops[8];
    for (int i = 0; i < n; i++) {
        const int f = moveFrom(moves[i]);
        if (!isDropFrom(f) || i == chosen) trials.push_back(i);
        else drops[droppedKind(f)].push_back(i);
    }
    for (const std::vector<int>& d : drops)
        if (!d.empty()) trials.push_back(d[rng() % d.size()]);
    return trials;
}

// Tries the listed legal moves of the side with the light pair; the move at
// index chosen leaves what it reached in result, for comparison with the full make.
void checkLightMoves(int side, const Move* moves, const std::vector<int>& trials, int chosen,
                     const std::string& where, LightResult& result) {
    const int oppKing = side == 0 || sougyoku ? PieceList[side ^ 1][0] : -1;
    const PositionState before = currentState();
    for (const int i : trials) {
        const int f = moveFrom(moves[i]), t = moves[i] & 0xFF, x = moveTo(moves[i]);
        const auto at = [&] { return where + ", light " + moveText(side, moves[i]); };
        const int arriving = isDropFrom(f) ? droppedKind(f) : (t & kPromoteBit) ? promoted[board[f]] : board[f];
        const int foreseen = oppKing >= 0 ? wouldAttack(oppKing, side, arriving, f, x) : 0;
        int16_t ck, cs;
        doMoveLight(side, f, t, ck, cs);
        if (oppKing >= 0) {
            ASSERT_EQ(foreseen, pieceAttacks(x, oppKing)) << at() << ": wouldAttack";
        }
        ASSERT_EQ(GameCnt, before.gameCnt + 1) << at();
        ASSERT_TRUE(sameArrays(Captured, before.captured)) << at();
        ASSERT_TRUE(sameArrays(PawnCnt, before.pawnCnt)) << at();
        ASSERT_EQ(GamePly, before.gamePly) << at();
        ASSERT_EQ(listErrors(), "") << at();
        const int handKind = side != 0 ? 0 : isDropFrom(f) ? droppedKind(f) : unpromoted[ck];
        const int handDelta = side != 0 ? 0 : isDropFrom(f) ? -1 : cs == 1 ? 1 : 0;
        ASSERT_EQ(freshSetupErrors(false, handKind, handDelta), "") << at();
        if (oppKing >= 0) {
            ASSERT_EQ(givesCheck(oppKing, side, f, x), isAttacked(oppKing, side)) << at();
        }
        // After the attacker's trial moves the evaluation asks for the defender's unpinned guards.
        if (side == 0) expectTrialMoveEntries(x, at());
        if (i == chosen) {
            std::memcpy(result.board, board, sizeof board);
            std::memcpy(result.color, color, sizeof color);
            result.hashkey = hashkey;
            result.hashbd = hashbd;
            result.hashbd2 = hashbd2;
            result.hashseq = hashseq;
            result.capbit = capbit;
        }
        undoMoveLight(side, f, t, ck, cs);
        ASSERT_EQ(stateDiff(currentState(), before), "") << at() << ": not restored";
        ASSERT_EQ(listErrors(), "") << at() << ": after undo";
    }
}

struct Played {
    TreeEntry entry;
    int16_t capturedKind, capturedSide;
    PositionState before;
};

void playout(const TestPosition& pos, std::mt19937& rng) {
    setupSfen(pos.sfen);
    do_atak = cp_atak = 0;
    const std::vector<int> census = pieceCensus();
    std::vector<Played> path;
    Move moves[kMaxLegalMoves];
    AttackMap maps[2];
    int side = 0;
    for (int ply = 0; ply < kPliesPerPlayout; ply++) {
        const std::string where = pos.id + " ply " + std::to_string(ply);
        const int n = bruteForceMoves(side, moves);
        if (n == 0) break;
        computeAttacks(0, maps[0]);
        computeAttacks(1, maps[1]);
        expectMapsAndPointTests(maps, where);
        expectCheckAnalysis(maps[0], where);
        if (testing::Test::HasFatalFailure()) return;
        const int chosen = int(rng() % unsigned(n));
        LightResult light;
        checkLightMoves(side, moves, lightTrials(moves, n, chosen, rng), chosen, where, light);
        if (testing::Test::HasFatalFailure()) return;

        Played p;
        p.entry = TreeEntry{};
        p.entry.from = uint8_t(moveFrom(moves[chosen]));
        p.entry.to = uint8_t(moves[chosen] & 0xFF);
        p.before = currentState();
        const auto at = [&] { return where + ", " + moveText(side, moves[chosen]); };
        doMove(side, p.entry, p.capturedKind, p.capturedSide);
        path.push_back(p);
        ASSERT_EQ(GameCnt, p.before.gameCnt + 1) << at();
        ASSERT_EQ(GamePly, p.before.gamePly + 1) << at();
        // A drop lands on an empty square, so the record holds 0 and 2 for it too.
        const GameRecord& rec = GameList[GameCnt];
        ASSERT_EQ(rec.move, moves[chosen]) << at();
        ASSERT_EQ(rec.capturedKind, p.before.board[moveTo(moves[chosen])]) << at();
        ASSERT_EQ(rec.capturedSide, p.before.color[moveTo(moves[chosen])]) << at();
        ASSERT_EQ(p.capturedKind, rec.capturedKind) << at();
        ASSERT_EQ(p.capturedSide, rec.capturedSide) << at();
        ASSERT_EQ(listErrors(), "") << at();
        ASSERT_EQ(freshSetupErrors(true), "") << at();
        ASSERT_EQ(pieceCensus(), census) << at();
        ASSERT_TRUE(sameArrays(board, light.board) && sameArrays(color, light.color))
            << at() << ": light and full make differ on the board";
        ASSERT_EQ(hashkey, light.hashkey) << at();
        ASSERT_EQ(hashbd, light.hashbd) << at();
        ASSERT_EQ(hashbd2, light.hashbd2) << at();
        ASSERT_EQ(hashseq, light.hashseq) << at();
        ASSERT_EQ(capbit, light.capbit) << at();
        side ^= 1;
    }
    while (!path.empty()) {
        side ^= 1;
        const Played& p = path.back();
        const Move m = entryMove(p.entry);
        undoMove(side, p.entry, p.capturedKind, p.capturedSide);
        ASSERT_EQ(stateDiff(currentState(), p.before), "") << pos.id << " undo at ply " << path.size() - 1 << ", " << moveText(side, m);
        ASSERT_EQ(listErrors(), "") << pos.id << " undo at ply " << path.size() - 1;
        path.pop_back();
    }
}

}  // namespace

TEST(PositionProperty, RandomPlayoutsKeepThePositionExact) {
    const std::vector<TestPosition> positions = loadPositions("positions.tsv");
    ASSERT_GE(positions.size(), 12u);
    std::mt19937 rng(20240601);
    for (const TestPosition& pos : positions)
        for (int i = 0; i < kPlayoutsPerPosition; i++) {
            playout(pos, rng);
            if (HasFatalFailure()) return;
        }
}
