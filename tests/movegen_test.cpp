// Move generation. First against the brute-force generator: on many
// positions and along random legal playouts from them, the checks stored at
// an attacker node and the evasions stored at a defender node are exactly the
// legal ones, less the moves the generator leaves out on purpose (the table
// is empty and the threshold out of reach, so every candidate that passes is
// stored). Then the evaluators on small positions: estimates, order keys,
// folding, table hits, the simulation hints, the disproof estimate, the
// comparison of mated defences and the futility test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "search/defence.h"
#include "search/expand.h"
#include "search/path.h"
#include "position/attacks.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "search/tt.h"
#include "search/state.h"
#include "solver/state.h"
#include "tests/brute_force.h"
#include "tests/test_position.h"

namespace {

constexpr int kPlayoutsPerPosition = 8;
constexpr int kPliesPerPlayout = 30;
constexpr int kDefencesPerAttackerNode = 3;  // checks played from each attacker node to test the defender


std::string moveText(Move m) {
    static const char kinds[] = " PLNSGBR";
    std::ostringstream o;
    if (isDropFrom(moveFrom(m))) o << kinds[droppedKind(moveFrom(m))] << '*' << moveTo(m);
    else o << moveFrom(m) << '-' << moveTo(m) << ((m & kPromoteBit) ? "+" : "");
    return o.str();
}

std::string listText(const std::vector<Move>& moves) {
    std::string s;
    for (const Move m : moves) s.append(" ").append(moveText(m));
    return s.empty() ? " (none)" : s;
}

// The moves stored in the node's slice of Tree.
std::vector<Move> slice(int ply) {
    std::vector<Move> moves;
    for (int i = TrPnt[ply]; i < TrPnt[ply + 1]; i++) moves.push_back(entryMove(Tree[i]));
    return moves;
}

struct Snapshot {
    int16_t board[kSquares], color[kSquares];
    int16_t pieces[2][kSquares];  // king, then the other pieces sorted
    int16_t pieceCnt[2], gameCnt;
    uint64_t hashkey, hashbd, hashbd2, hashseq, capbit;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot() {
    Snapshot s{};
    std::memcpy(s.board, board, sizeof board);
    std::memcpy(s.color, color, sizeof color);
    for (int side = 0; side < 2; side++) {
        s.pieces[side][0] = side == 1 || sougyoku ? PieceList[side][0] : int16_t(-1);
        std::copy(PieceList[side] + 1, PieceList[side] + 1 + PieceCnt[side], s.pieces[side] + 1);
        std::sort(s.pieces[side] + 1, s.pieces[side] + 1 + PieceCnt[side]);
    }
    std::memcpy(s.pieceCnt, PieceCnt, sizeof PieceCnt);
    s.gameCnt = GameCnt;
    s.hashkey = hashkey;
    s.hashbd = hashbd;
    s.hashbd2 = hashbd2;
    s.hashseq = hashseq;
    s.capbit = capbit;
    return s;
}

// Generates at the current ply from an offset slice start (so a generator
// writing from Tree[0] shows up) and checks the position came back whole.
std::vector<Move> generateHere(int side, const std::string& where) {
    const int ply = GamePly;
    TrPnt[ply] = int16_t(7 * ply);
    prepareGenerationNode();
    const Snapshot before = snapshot();
    generateMoves(side, ply);
    EXPECT_TRUE(snapshot() == before) << where << ": position not restored";
    EXPECT_EQ(treeFull, 0) << where;
    return slice(ply);
}

// As generateHere with nothing in the table, where every accepted candidate
// is stored and none has a table reply.
// The stored candidates' numbers and order keys.
std::vector<std::vector<int64_t>> sliceNumbers(int ply) {
    std::vector<std::vector<int64_t>> numbers;
    for (int i = TrPnt[ply]; i < TrPnt[ply + 1]; i++) numbers.push_back({Tree[i].pn, Tree[i].dn, Tree[i].order});
    return numbers;
}

// Generates with the estimate tables as the earlier nodes left them, then
// with empty ones: the tables must never change what a candidate gets.
std::vector<Move> generateUnknown(int side, const std::string& where) {
    const uint64_t nodes = NodeCnt;
    std::vector<Move> moves = generateHere(side, where);
    EXPECT_EQ(NodeCnt - nodes, moves.size()) << where << ": accepted and stored candidates differ";
    for (int i = TrPnt[GamePly]; i < TrPnt[GamePly + 1]; i++) EXPECT_EQ(Tree[i].reply, 0) << where;
    const auto warm = sliceNumbers(GamePly);
    clearEstimates();
    EXPECT_EQ(generateHere(side, where), moves) << where << ": with empty estimate tables";
    EXPECT_EQ(sliceNumbers(GamePly), warm) << where << ": estimates differ from the ones kept";
    return moves;
}

void playMove(int side, Move m, TreeEntry& e, int16_t& ck, int16_t& cs) {
    e = TreeEntry{};
    e.from = uint8_t(moveFrom(m));
    e.to = uint8_t(m & 0xFF);
    doMove(side, e, ck, cs);
}

// Number of side-0 pieces attacking side 1's king, counted on the raw board.
int checkersOnBoard() {
    uint64_t map[kSquares];
    bruteForceAttacks(0, map);
    return int(map[kingSquareOnBoard(1)] & 0xFF);
}

// The legal moves of side 0 that attack side 1's king.
std::vector<Move> bruteForceChecks() {
    Move legal[kMaxLegalMoves];
    const int n = bruteForceMoves(0, legal);
    std::vector<Move> checks;
    for (int i = 0; i < n; i++) {
        TreeEntry e;
        int16_t ck, cs;
        playMove(0, legal[i], e, ck, cs);
        if (checkersOnBoard() > 0) checks.push_back(legal[i]);
        undoMove(0, e, ck, cs);
    }
    return checks;
}

bool contains(const std::vector<Move>& moves, Move m) { return std::find(moves.begin(), moves.end(), m) != moves.end(); }

// Stored and expected as multisets; a message naming what is missing and what is extra.
std::string compareMoves(std::vector<Move> stored, std::vector<Move> expected) {
    std::sort(stored.begin(), stored.end());
    std::sort(expected.begin(), expected.end());
    std::vector<Move> missing, extra;
    std::set_difference(expected.begin(), expected.end(), stored.begin(), stored.end(), std::back_inserter(missing));
    std::set_difference(stored.begin(), stored.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    if (missing.empty() && extra.empty()) return "";
    return "missing" + listText(missing) + "; extra" + listText(extra);
}

// What the runs went through, so that the data keep covering every kind of node.
struct Coverage {
    int attackerNodes = 0, bothKings = 0, discovered = 0, promotions = 0;
    int drops[8] = {};
    int defenderNodes = 0, doubleChecks = 0, contactChecks = 0, lineDrops = 0, pinned = 0, defenderPromotions = 0;
    int mated = 0;
};

// A check whose moved piece does not reach the king itself.
bool isDiscovered(Move m) {
    TreeEntry e;
    int16_t ck, cs;
    playMove(0, m, e, ck, cs);
    const bool direct = pieceAttacks(moveTo(m), kingSquareOnBoard(1));
    undoMove(0, e, ck, cs);
    return !direct;
}

// Side 1 has a piece that may not leave its square without exposing its king.
bool hasPinnedDefender() {
    const int before = checkersOnBoard();
    for (int sq = 0; sq < kSquares; sq++) {
        if (color[sq] != 1 || board[sq] == KING) continue;
        const int16_t k = board[sq];
        board[sq] = EMPTY;
        color[sq] = kNoSide;
        const bool pinnedHere = checkersOnBoard() > before;
        board[sq] = k;
        color[sq] = 1;
        if (pinnedHere) return true;
    }
    return false;
}

void checkAttackerNode(const std::string& where, Coverage& cov) {
    const std::vector<Move> stored = generateUnknown(0, where);
    const bool bothKings = kingSquareOnBoard(0) >= 0;
    std::vector<Move> expected;
    for (const Move m : bruteForceChecks()) {
        const int f = moveFrom(m);
        // A pawn, bishop or rook need not check unpromoted when its promoting
        // twin is kept, except where the attacker's own king is on the board.
        if (!bothKings && !isDropFrom(f) && !(m & kPromoteBit) && contains(stored, Move(m | kPromoteBit)) &&
            (board[f] == PAWN || board[f] == BISHOP || board[f] == ROOK))
            continue;
        expected.push_back(m);
    }
    EXPECT_EQ(compareMoves(stored, expected), "") << where << ": attacker node";
    cov.attackerNodes++;
    cov.bothKings += bothKings;
    for (const Move m : stored) {
        if (isDropFrom(moveFrom(m))) cov.drops[droppedKind(moveFrom(m))]++;
        cov.promotions += (m & kPromoteBit) != 0;
        cov.discovered += isDiscovered(m);
    }
}

void checkDefenderNode(const std::string& where, Coverage& cov) {
    const std::vector<Move> stored = generateUnknown(1, where);
    Move legal[kMaxLegalMoves];
    const int n = bruteForceMoves(1, legal);
    std::vector<Move> expected;
    for (int i = 0; i < n; i++) {
        const Move m = legal[i];
        if (isDropFrom(moveFrom(m))) {
            // One drop per interposition square: the first kind kept stops the others.
            bool earlierKind = false;
            for (const Move s : stored)
                earlierKind |= isDropFrom(moveFrom(s)) && moveTo(s) == moveTo(m) && moveFrom(s) < moveFrom(m);
            if (earlierKind) continue;
        } else if (!(m & kPromoteBit) && contains(stored, Move(m | kPromoteBit))) {
            continue;
        }
        expected.push_back(m);
    }
    EXPECT_EQ(compareMoves(stored, expected), "") << where << ": defender node";
    // The existence test of the leaves of a limited search agrees with the
    // full generation: a legal evasion other than a drop.
    int boardMoves = 0;
    for (int i = 0; i < n; i++) boardMoves += !isDropFrom(moveFrom(legal[i]));
    const Snapshot before = snapshot();
    EXPECT_EQ(hasBoardEvasion(), boardMoves > 0) << where << ": existence of an evasion";
    EXPECT_TRUE(snapshot() == before) << where << ": position not restored by the existence test";
    cov.defenderNodes++;
    cov.mated += n == 0;
    const int checkers = checkersOnBoard();
    cov.doubleChecks += checkers >= 2;
    bool lineDrop = false, contact = checkers == 1;
    for (const Move m : stored) {
        lineDrop |= isDropFrom(moveFrom(m));
        cov.defenderPromotions += (m & kPromoteBit) != 0;
    }
    for (int sq = 0; sq < kSquares; sq++)
        if (color[sq] == 0 && sweep[board[sq]] && pieceAttacks(sq, kingSquareOnBoard(1))) contact = false;
    cov.lineDrops += lineDrop;
    cov.contactChecks += contact;
    cov.pinned += hasPinnedDefender();
}

struct Played {
    TreeEntry e;
    int16_t ck, cs;
};

void crossCheckPlayout(const TestPosition& pos, std::mt19937& rng, Coverage& cov) {
    setupSfen(pos.sfen);
    std::vector<Played> path;
    int side = 0;
    std::string line = pos.id;
    for (int ply = 0; ply < kPliesPerPlayout; ply++) {
        const std::string where = line;
        Move legal[kMaxLegalMoves];
        const int n = bruteForceMoves(side, legal);
        std::vector<Move> checks;
        if (side == 0) {
            checkAttackerNode(where, cov);
            checks = bruteForceChecks();
            for (int i = 0; i < kDefencesPerAttackerNode && !checks.empty(); i++) {
                const Move c = checks[rng() % checks.size()];
                Played p;
                playMove(0, c, p.e, p.ck, p.cs);
                checkDefenderNode(std::string(where).append(" ").append(moveText(c)), cov);
                undoMove(0, p.e, p.ck, p.cs);
            }
        } else if (checkersOnBoard() > 0) {
            checkDefenderNode(where, cov);
        }
        if (testing::Test::HasFailure() || n == 0) break;
        // Half the attacker's moves are checks, so defender nodes come up along the line too.
        const Move m = !checks.empty() && rng() % 2 ? checks[rng() % checks.size()] : legal[rng() % unsigned(n)];
        Played p;
        playMove(side, m, p.e, p.ck, p.cs);
        path.push_back(p);
        line.append(" ").append(moveText(m));
        side ^= 1;
    }
    while (!path.empty()) {
        side ^= 1;
        undoMove(side, path.back().e, path.back().ck, path.back().cs);
        path.pop_back();
    }
}

}  // namespace

TEST(MoveGeneration, StoresEveryLegalCheckAndEvasionExceptTheIntendedOmissions) {
    ttClear();
    symmetry = 0;
    std::vector<TestPosition> positions = loadPositions("positions.tsv");
    const std::vector<TestPosition> more = loadPositions("movegen_positions.tsv");
    positions.insert(positions.end(), more.begin(), more.end());
    ASSERT_GE(positions.size(), 40u);
    std::mt19937 rng(20240917);
    Coverage cov;
    for (const TestPosition& pos : positions)
        for (int i = 0; i < kPlayoutsPerPosition && !HasFailure(); i++) crossCheckPlayout(pos, rng, cov);
    // The data must keep reaching every kind of node.
    EXPECT_GT(cov.bothKings, 50);
    EXPECT_GT(cov.discovered, 20);
    EXPECT_GT(cov.promotions, 50);
    for (int k = PAWN; k <= ROOK; k++) EXPECT_GT(cov.drops[k], 20) << "drops of kind " << k;
    EXPECT_GT(cov.doubleChecks, 20);
    EXPECT_GT(cov.contactChecks, 50);
    EXPECT_GT(cov.lineDrops, 50);
    EXPECT_GT(cov.pinned, 20);
    EXPECT_GT(cov.defenderPromotions, 5);
    EXPECT_GT(cov.mated, 5);
}

TEST(MoveGeneration, RootSymmetryKeepsOneHalfOfTheBoard) {
    // Golds on 6c and 4c, the king on 5a, a bishop in hand: a left-right symmetric root.
    ttClear();
    setupSfen("4k4/9/3G1G3/9/9/9/9/9/9 b B 1");
    symmetry = 1;
    const std::vector<Move> stored = generateUnknown(0, "symmetric root");
    symmetry = 0;
    std::vector<Move> expected;
    for (const Move m : bruteForceChecks()) {
        const int f = moveFrom(m), toCol = colOf(moveTo(m));
        if (toCol <= 3 || (toCol == 4 && !isDropFrom(f) && colOf(f) <= 3)) continue;
        expected.push_back(m);
    }
    EXPECT_EQ(compareMoves(stored, expected), "");
    const Move kept[] = {Move(usiSquare("4c") << 8 | usiSquare("5b")), Move((kDropBase0 + BISHOP) << 8 | usiSquare("3c"))};
    const Move left[] = {Move(usiSquare("6c") << 8 | usiSquare("5b")), Move((kDropBase0 + BISHOP) << 8 | usiSquare("7c"))};
    for (const Move m : kept) EXPECT_TRUE(contains(stored, m)) << moveText(m);
    for (const Move m : left) EXPECT_FALSE(contains(stored, m)) << moveText(m);
}

namespace {

// Sets up a position with black to move and plays the moves, black first.
void setupLine(const char* sfen, const char* moves) {
    setupSfen(sfen);
    std::istringstream in(moves);
    int side = 0;
    for (std::string m; in >> m; side ^= 1) {
        TreeEntry e;
        int16_t ck, cs;
        playMove(side, usiMove(m.c_str(), side), e, ck, cs);
    }
}

// The entry of the move in the slice of the ply, null when it was not stored.
const TreeEntry* storedEntry(int ply, Move m) {
    for (int i = TrPnt[ply]; i < TrPnt[ply + 1]; i++)
        if (entryMove(Tree[i]) == m) return &Tree[i];
    return nullptr;
}

// Stores a table entry for the position after the side's move.
void storeChild(int side, Move m, int16_t value, PnDn pn, PnDn dn, uint64_t marks = 0, Move reply = 0,
                uint64_t hand = ~uint64_t(0)) {
    TreeEntry e;
    int16_t ck, cs;
    playMove(side, m, e, ck, cs);
    ttStore(side ^ 1, (hand == ~uint64_t(0) ? capbit : hand) | marks, value, pn, dn, reply);
    undoMove(side, e, ck, cs);
}

// Generates the node at the current ply so the evaluators find their frame
// (maps, kings, check analysis), then empties the slice and the node
// results, so one evaluator call can be watched alone.
void enterNode(int side) {
    prepareGenerationNode();
    TrPnt[GamePly] = 0;
    generateMoves(side, GamePly);
    TrPnt[GamePly + 1] = 0;
    genCursor = &Tree[0];
    genCount = 0;
    prepareGenerationNode();
}

// A king alone on 5a and a silver in the attacker's hand.
constexpr const char* kBareKing = "4k4/9/9/9/9/9/9/9/9 b S 1";

}  // namespace

TEST(AttackerEvaluation, EstimatesAndOrderKeysOfChildrenNotInTheTable) {
    struct Case {
        const char* what;
        const char* sfen;
        const char* before;  // moves played first, black first
        const char* move;
        int16_t pn, order;
    };
    const Case cases[] = {
        {"knight not next to the king, undefended: two escapes", "8k/8p/9/9/9/9/9/9/9 b N 1", "", "N*2c", 2, 0},
        {"silver next to the king, protected, attacked by the king only: 2 + 1 - 1", "4k4/9/4P4/9/9/9/9/9/9 b S 1", "",
         "S*5b", 2, 0},
        {"silver next to the king, unprotected: its square is an escape, the king a defender", kBareKing, "", "S*5b", 4, 0},
        {"rook from afar: four escapes and the interposition bonus; rook drops by distance",
         "4k4/9/9/9/9/9/9/9/9 b R 1", "", "R*5e", 5, 4},
        {"rook next to the king, unprotected: the bonus still counts", "4k4/9/9/9/9/9/9/9/9 b R 1", "", "R*5b", 5, 1},
        {"a protected knight away from the king loses nothing", "8k/8p/9/7P1/9/9/9/9/9 b N 1", "", "N*2c", 2, 0},
        {"no escape and no defender: no interposition bonus either", "7sk/7g1/9/9/9/9/9/9/9 b R 1", "", "R*1e", 0, 4},
        {"lance drop by distance", "4k4/9/9/9/9/9/9/9/9 b L 1", "", "L*5e", 5, 4},
        {"bishop drop by distance", "4k4/9/9/9/9/9/9/9/9 b B 1", "", "B*2d", 5, 3},
        {"the square behind the king on the checking line is no escape", "9/4k4/9/9/9/9/9/9/9 b R 1", "", "R*5e", 7, 3},
        {"double check: the escapes alone", "4k4/9/9/9/4N4/9/9/9/4L4 b - 1", "", "5e4c", 4, 0},
        {"a defender pinned in front of its king does not defend", "4k4/4g4/9/9/9/9/9/9/4L4 b N 1", "", "N*4c", 4, 0},
        {"the same defender unpinned", "4k4/4g4/9/9/9/9/9/9/9 b N 1", "", "N*4c", 5, 0},
        {"a capture orders first", "4k4/4p4/4G4/9/9/9/9/9/9 b - 1", "", "5c5b", 2, -1},
        {"the pawn just interposed, retaken by the bishop that checked, covered twice", "4k4/9/5G3/9/9/9/9/9/9 b B 1",
         "B*2d P*4b", "2d4b+", 0, -3},
        {"the pawn just interposed, taken by the bishop a discovered check uncovered", "4k4/9/9/7N1/8B/9/9/9/9 b - 1",
         "2d3b+ P*4b", "1e4b+", 0, -2},
        {"the pawn just interposed, guarded by the king and covered once: a plain capture",
         "4k4/9/9/9/9/9/9/9/9 b B 1", "B*2d P*4b", "2d4b+", 5, -1},
    };
    for (const Case& c : cases) {
        ttClear();
        setupLine(c.sfen, c.before);
        const Move m = usiMove(c.move, 0);
        generateUnknown(0, c.what);
        const TreeEntry* e = storedEntry(GamePly, m);
        ASSERT_NE(e, nullptr) << c.what;
        EXPECT_EQ(e->pn, c.pn) << c.what;
        EXPECT_EQ(e->order, c.order) << c.what;
        EXPECT_EQ(e->dn, 1) << c.what;
        EXPECT_EQ(e->score, c.order <= -2 ? 0 : -kInfinite) << c.what;  // an estimate has no value yet
    }
}

TEST(AttackerEvaluation, AKeptEstimateBelongsToItsCheckSquare) {
    // Both checks leave the same position, the rook on 5e checking: from afar
    // (the rook's own check, 4) and uncovered by the gold (3, no line bonus).
    const struct {
        const char* sfen;
        const char* move;
        int16_t pn;
    } checks[] = {{"4k4/9/3G5/9/9/9/9/9/4R4 b - 1", "5i5e", 4}, {"4k4/9/4G4/9/4R4/9/9/9/9 b - 1", "5c6c", 3}};
    clearEstimates();
    for (const auto& c : checks) {
        ttClear();
        setupLine(c.sfen, "");
        generateUnknown(0, c.move);
        const TreeEntry* e = storedEntry(GamePly, usiMove(c.move, 0));
        ASSERT_NE(e, nullptr) << c.move;
        EXPECT_EQ(e->pn, c.pn) << c.move;
    }
}

TEST(AttackerEvaluation, AnEstimateReachingTheThresholdIsFoldedIntoTheNodeResults) {
    // N*2c next to a king on 1a with two escapes: estimate 2.
    const Move m = usiMove("N*2c", 0), other = usiMove("N*4c", 0);
    struct Case {
        PnDn globalPn, pnbak, dnbak;
        uint16_t bstmv;
        int stored;
        PnDn pnbakAfter, dnbakAfter;
        uint16_t bstmvAfter;
    };
    const Case cases[] = {
        {2, kPnInfinite, 0, 0, 0, 2, 1, m},          // first fold of the node
        {2, 1, 5, other, 0, 1, 6, other},            // a smaller pn was folded before
        {2, 3, 5, other, 0, 2, 6, m},                // a larger one was
        {2, 2, 5, other, 0, 2, 6, other},            // an equal one keeps its move
        {2, 3, kPnMax - 1, other, 0, 2, kPnMax, m},  // the dn sum saturates below infinity
        {2, 3, kPnMax, other, 0, 2, kPnMax, m},
        {2, 1, 5, 0, 0, 2, 6, m},                    // with no move folded yet the move is taken
        {3, kPnInfinite, 0, 0, 1, kPnInfinite, 0, 0},  // below the threshold: stored
    };
    for (const Case& c : cases) {
        const std::string what = "threshold " + std::to_string(c.globalPn) + ", pnbak " + std::to_string(c.pnbak) +
                                 ", dnbak " + std::to_string(c.dnbak);
        ttClear();
        setupSfen("8k/8p/9/9/9/9/9/9/9 b N 1");
        enterNode(0);
        global_pn = c.globalPn;
        g_pnbak = c.pnbak;
        g_dnbak = c.dnbak;
        g_bstmv = c.bstmv;
        const uint64_t nodes = NodeCnt;
        EXPECT_EQ(tryAttackerMove(moveFrom(m), m & 0xFF), c.stored) << what;
        EXPECT_EQ(genCount, c.stored) << what;
        EXPECT_EQ(NodeCnt, nodes + 1) << what;
        EXPECT_EQ(g_pnbak, c.pnbakAfter) << what;
        EXPECT_EQ(g_dnbak, c.dnbakAfter) << what;
        EXPECT_EQ(g_bstmv, c.bstmvAfter) << what;
    }
}

TEST(AttackerEvaluation, AChildInTheTableIsStoredWithItsNumbersOrFolded) {
    // S*5b next to a bare king; the child is given a table entry.
    const Move m = usiMove("S*5b", 0), other = usiMove("S*4b", 0), reply = usiMove("5a5b", 1);
    const int16_t mate7 = int16_t(mateScore(7, 0));
    struct Case {
        const char* what;
        int16_t value;
        PnDn pn, dn;
        uint64_t marks;
        PnDn globalPn, pnbak, dnbak;
        int16_t gscore;
        uint16_t bstmv;
        int stored;
        PnDn entryPn;  // when stored
        PnDn pnbakAfter, dnbakAfter;
        int16_t gscoreAfter;
        uint16_t bstmvAfter;
        int16_t droppawnmateAfter;
    };
    const PnDn inf = kPnInfinite;
    const Case cases[] = {
        {"a known mate in 7 sorts before everything", mate7, 0, inf, 0, 10, inf, 0, 0, 0, 1, 7 - 3000, inf, 0, 0, 0, 0},
        {"below the threshold: the table's numbers", 33, 4, 6, 0, 10, inf, 0, 0, 0, 1, 4, inf, 0, 0, 0, 0},
        {"a pawn-drop mark is passed on", 33, 4, 6, MarkDropPawn, 10, inf, 0, 0, 0, 1, 4, inf, 0, 0, 0, 1},
        {"at the threshold: the first fold", 33, 10, 6, 0, 10, inf, 0, 0, 0, 0, 0, 10, 6, 33, m, 0},
        {"over it, after a better fold", 33, 12, 6, 0, 10, 5, kPnMax - 5, 40, other, 0, 0, 5, kPnMax, 40, other, 0},
        {"over it, after a worse fold", 33, 12, 6, 0, 10, 20, 3, 10, other, 0, 0, 12, 9, 33, m, 0},
        {"the first fold takes its move whatever the value", 33, 12, 6, 0, 10, inf, 0, 40, 0, 0, 0, 12, 6, 33, m, 0},
        {"a folded child still passes on its pawn-drop mark", 33, 12, 6, MarkDropPawn, 10, inf, 0, 0, 0, 0, 0, 12, 6,
         33, m, 1},
        // Folding it would end the node at once, and the parent would call it again without end.
        {"a saturated number does not reach no threshold", 33, kPnMax, 6, 0, kPnMax, inf, 0, 0, 0, 1, kPnMax, inf, 0, 0,
         0, 0},
    };
    for (const Case& c : cases) {
        ttClear();
        setupSfen(kBareKing);
        storeChild(0, m, c.value, c.pn, c.dn, c.marks, reply);
        enterNode(0);
        global_pn = c.globalPn;
        g_pnbak = c.pnbak;
        g_dnbak = c.dnbak;
        g_score = c.gscore;
        g_bstmv = c.bstmv;
        EXPECT_EQ(tryAttackerMove(moveFrom(m), m & 0xFF), c.stored) << c.what;
        EXPECT_EQ(genCount, c.stored) << c.what;
        if (c.stored) {
            EXPECT_EQ(Tree[0].pn, c.entryPn) << c.what;
            EXPECT_EQ(Tree[0].dn, c.dn) << c.what;
            EXPECT_EQ(Tree[0].score, c.value) << c.what;
            EXPECT_EQ(Tree[0].order, 0) << c.what;
        }
        EXPECT_EQ(Tree[0].reply, reply) << c.what;
        EXPECT_EQ(g_pnbak, c.pnbakAfter) << c.what;
        EXPECT_EQ(g_dnbak, c.dnbakAfter) << c.what;
        EXPECT_EQ(g_score, c.gscoreAfter) << c.what;
        EXPECT_EQ(g_bstmv, c.bstmvAfter) << c.what;
        EXPECT_EQ(droppawnmate, c.droppawnmateAfter) << c.what;
    }
}

TEST(AttackerEvaluation, IllegalMovesAndNonChecksAreRejectedBeforeTheyCount) {
    // Both kings: the silver on 5h is pinned against the attacker's king by the rook on 5e.
    const char* sfen = "4k4/9/9/9/4r4/9/9/4S4/4K4 b G 1";
    struct Case {
        const char* what;
        const char* move;
        int stored;
        int16_t droppawnblackAfter;
        uint64_t counted;
    };
    const Case cases[] = {
        {"leaves the attacker's own king attacked", "5h4g", 0, 1, 0},
        {"legal, but no check", "G*9i", 0, 0, 0},
        {"a legal check", "G*5b", 1, 0, 1},
    };
    for (const Case& c : cases) {
        ttClear();
        setupSfen(sfen);
        enterNode(0);
        droppawnblack = 1;
        const uint64_t nodes = NodeCnt;
        const Move m = usiMove(c.move, 0);
        EXPECT_EQ(tryAttackerMove(moveFrom(m), m & 0xFF), c.stored) << c.what;
        EXPECT_EQ(genCount, c.stored) << c.what;
        EXPECT_EQ(droppawnblack, c.droppawnblackAfter) << c.what;
        EXPECT_EQ(NodeCnt - nodes, c.counted) << c.what;
    }
}

TEST(AttackerEvaluation, InsideASimulationOnlyHintedMovesAndMovesOfTheCapturerAreStored) {
    // The rook has just taken on 5c a silver dropped there; the king stands
    // on 6a and the attacker holds a gold and a pawn. Proofs of the position
    // itself and of the one before the capture (rook on 5e, the silver not
    // put back) each suggest one gold drop.
    const char* now = "3k5/9/4R4/9/9/9/9/9/9 b GP 1";
    const char* beforeCapture = "3k5/9/9/9/4R4/9/9/9/9 b GP 1";
    const Move hints[2] = {usiMove("G*7b", 0), usiMove("G*6b", 0)};
    const int16_t v = int16_t(mateScore(5, 0));
    const auto simulate = [] {
        muda_piece = SILVER;
        sim_black_move = usiMove("5e5c", 0);
        sim_black_piece = ROOK;
    };
    // The rook's checks, promoting where it may.
    const auto rookChecks = [] {
        const std::vector<Move> checks = bruteForceChecks();
        std::vector<Move> moves;
        for (const Move m : checks)
            if (moveFrom(m) == usiSquare("5c") && ((m & kPromoteBit) || !contains(checks, Move(m | kPromoteBit))))
                moves.push_back(m);
        return moves;
    };
    for (const bool proofs : {false, true}) {
        ttClear();
        if (proofs) {
            setupSfen(beforeCapture);
            ttStore(0, capbit, v, 0, kPnInfinite, hints[1]);
        }
        setupSfen(now);
        if (proofs) ttStore(0, capbit, v, 0, kInfinite, hints[0]);
        prepareGenerationNode();
        simulate();
        TrPnt[GamePly] = 0;
        const Snapshot before = snapshot();
        generateMoves(0, GamePly);
        muda_piece = 0;
        EXPECT_TRUE(snapshot() == before) << "keys not restored";
        std::vector<Move> expected = rookChecks();
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(simHint[i], proofs ? hints[i] : 0) << "hint " << i;
            if (proofs) expected.push_back(hints[i]);
        }
        EXPECT_EQ(compareMoves(slice(GamePly), expected), "") << (proofs ? "with proofs" : "empty table");
    }

    // A hinted move of the capturing piece is moved to where it now stands,
    // unpromoted when the capture promoted.
    struct Case {
        const char* what;
        const char* now;
        const char* beforeCapture;
        const char* capture;
        int16_t capturer;
        const char* proofMove;
        const char* hint;
    };
    const Case cases[] = {
        {"plain capture", now, beforeCapture, "5e5c", ROOK, "5e5a", "5c5a"},
        {"promoting capture", "3k5/9/4+R4/9/9/9/9/9/9 b GP 1", beforeCapture, "5e5c+", DRAGON, "5e5a+", "5c5a"},
        {"another piece's move stays", now, beforeCapture, "5e5c", ROOK, "G*6b", "G*6b"},
    };
    for (const Case& c : cases) {
        ttClear();
        setupSfen(c.beforeCapture);
        ttStore(0, capbit, v, 0, kInfinite, usiMove(c.proofMove, 0));
        setupSfen(c.now);
        muda_piece = SILVER;
        sim_black_move = usiMove(c.capture, 0);
        sim_black_piece = uint16_t(c.capturer);
        prepareSimulationHints();
        muda_piece = 0;
        sim_black_move = sim_black_piece = 0;
        EXPECT_EQ(simHint[1], usiMove(c.hint, 0)) << c.what;
    }
    sim_black_move = sim_black_piece = 0;
}

TEST(MoveGeneration, EvaluatorsStopAtTheEndOfTree) {
    ttClear();
    const auto expectFull = [](int r, const char* what) {
        EXPECT_EQ(r, 0) << what;
        EXPECT_EQ(treeFull, 1) << what;
        EXPECT_EQ(genCursor, Tree + kTreeSize) << what;
    };
    setupSfen(kBareKing);
    enterNode(0);
    genCursor = Tree + kTreeSize;
    treeFull = 0;
    const Move check = usiMove("S*5b", 0);
    expectFull(tryAttackerMove(moveFrom(check), check & 0xFF), "attacker");
    setupLine("4k4/9/9/9/9/9/9/9/9 b R 1", "R*5e");
    enterNode(1);
    genCursor = Tree + kTreeSize;
    treeFull = 0;
    const Move evasion = usiMove("5a4a", 1);
    expectFull(tryDefenderMove(moveFrom(evasion), evasion & 0xFF), "defender");
}

namespace {

// A rook checks from 5e a king on 5a; the defender holds a pawn and a gold.
// Variants add a defender gold guarding 5b and 5c, or an attacker silver
// covering 5b a second time.
constexpr const char* kRookCheck = "4k4/9/9/9/9/9/9/9/9 b Rgp 1";
constexpr const char* kRookCheckGold = "4k4/3g5/9/9/9/9/9/9/9 b Rgp 1";
constexpr const char* kRookCheckSilver = "4k4/9/5S3/9/9/9/9/9/9 b Rgp 1";

struct TableChild {
    bool present = false;
    int16_t value = 0, pn = 0, dn = 0;
    bool onPath = false;  // the child's position is also on the search path
};

}  // namespace

TEST(DefenderEvaluation, ProofNumbersOrderKeysAndTableHits) {
    // A repetition answers with no depth estimate of its own: value 0.
    const TableChild none, open{true, 9, 5, 3, false}, onPath{true, 0, 5, 3, true};
    struct Case {
        const char* what;
        const char* sfen;
        const char* move;
        TableChild child;
        PnDn pn, dn;  // dn -1: not checked here
        int16_t order;
    };
    const Case cases[] = {
        {"a king move", kRookCheck, "5a4a", none, 1, -1, 0},
        {"a drop no defender guards: free, ordered by distance", kRookCheck, "P*5d", none, 0, -1, 3},
        {"a nearer unguarded drop", kRookCheck, "P*5c", none, 0, -1, 2},
        {"a drop the king guards, covered once", kRookCheck, "P*5b", none, 2, -1, 0},
        {"a drop the king guards, covered twice", kRookCheckSilver, "P*5b", none, 0, -1, 1},
        {"a drop a gold guards", kRookCheckGold, "P*5c", none, 2, -1, 0},
        {"an interposing gold", kRookCheckGold, "6b5c", none, 1, -1, 0},
        {"a king move in the table", kRookCheck, "5a4a", open, 5, 3, 0},
        {"a guarded drop in the table: one more", kRookCheckGold, "P*5c", open, 6, 3, 0},
        {"an unguarded drop in the table: still free", kRookCheckGold, "P*5d", open, 0, 3, 3},
        {"a child on the current path: a repetition refutes", kRookCheckGold, "P*5d", onPath, kPnInfinite, 0, 0},
    };
    for (const Case& c : cases) {
        ttClear();
        setupLine(c.sfen, "R*5e");
        const Move m = usiMove(c.move, 1), reply = usiMove("5e5d", 0);
        if (c.child.present) storeChild(1, m, c.child.value, c.child.pn, c.child.dn, 0, reply);
        if (c.child.onPath) {
            TreeEntry e;
            int16_t ck, cs;
            playMove(1, m, e, ck, cs);
            pathPush(0);
            undoMove(1, e, ck, cs);
        }
        TrPnt[GamePly] = 0;
        prepareGenerationNode();
        g_score = kInfinite;
        generateMoves(1, GamePly);
        if (c.child.onPath) pathPop();
        EXPECT_EQ(g_score, c.child.present ? c.child.value : kInfinite) << c.what << ": smallest open value";
        const TreeEntry* e = storedEntry(GamePly, m);
        ASSERT_NE(e, nullptr) << c.what;
        EXPECT_EQ(e->pn, c.pn) << c.what;
        if (c.dn >= 0) {
            EXPECT_EQ(e->dn, c.dn) << c.what;
        }
        EXPECT_EQ(e->order, c.order) << c.what;
        EXPECT_EQ(e->reply, c.child.present ? reply : 0) << c.what;
        EXPECT_EQ(e->score, c.child.present ? c.child.value : 0) << c.what;
    }
}

TEST(DefenderEvaluation, EneedSumsTheStoredProofNumbersAndStopsTheDropsWhenFull) {
    ttClear();
    setupLine(kRookCheck, "R*5e");
    generateUnknown(1, "sum");
    int sum = 0;
    for (int i = TrPnt[GamePly]; i < TrPnt[GamePly + 1]; i++) sum += Tree[i].pn;
    EXPECT_EQ(eneed, sum);
    EXPECT_EQ(tumiagari, 0);

    // Nothing is stored once the node cannot be proved, and each square's
    // drops stop at the first kind: four king moves and three squares.
    prepareGenerationNode();
    eneed = kPnInfinite;
    const uint64_t nodes = NodeCnt;
    generateMoves(1, GamePly);
    EXPECT_EQ(TrPnt[GamePly + 1], TrPnt[GamePly]);
    EXPECT_EQ(NodeCnt - nodes, 4u + 3u);
}

TEST(DefenderEvaluation, KnownMatedDefencesAreNotStoredButRemembered) {
    // The attacker keeps a gold and a silver after R*5e; each mated child is
    // proved with one of them.
    const char* sfen = "4k4/9/9/9/9/9/9/9/9 b RGSp 1";
    const uint64_t gold = capture[GOLD] & 0x1000, silver = capture[SILVER] & 0x100;
    const Move reply = usiMove("5e5d", 0);
    const int16_t v = int16_t(mateScore(3, 0));

    // Every evasion mated at equal value: the slice stays empty, the hands
    // unite, and the tie goes to the lowest king square (6b).
    ttClear();
    setupLine(sfen, "R*5e");
    Move legal[kMaxLegalMoves];
    const int n = bruteForceMoves(1, legal);
    for (int i = 0; i < n; i++) storeChild(1, legal[i], v, 0, kInfinite, 0, reply, i % 2 ? gold : silver);
    std::vector<Move> stored = generateHere(1, "all mated");
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(gcap, gold | silver);
    EXPECT_EQ(g_bstmv, usiMove("5a6b", 1));
    EXPECT_EQ(score, v - kPieceScore);  // one piece more in hand than the proof needs
    EXPECT_EQ(eneed, 0);

    // A longer mate wins over the tie-break. Drops are kept apart, the
    // longest of them, for the node to weigh against the other defences;
    // whether its proof starts with the capture is remembered with it.
    ttClear();
    for (int i = 0; i < n; i++) {
        const bool longer = legal[i] == usiMove("P*5d", 1) || legal[i] == usiMove("5a4b", 1);
        const bool drop = isDropFrom(moveFrom(legal[i]));
        storeChild(1, legal[i], int16_t(longer ? v + 2 * kPlyScore : v), 0, kInfinite, 0,
                   drop ? usiMove("5e5d", 0) : reply, gold);
    }
    generateHere(1, "one longer");
    EXPECT_EQ(g_bstmv, usiMove("5a4b", 1));
    EXPECT_EQ(score, v + 2 * kPlyScore - kPieceScore);
    EXPECT_EQ(g_dropMove, usiMove("P*5d", 1));
    EXPECT_EQ(g_dropScore, v + 2 * kPlyScore - kPieceScore);
    EXPECT_EQ(g_dropCaptured, 1);

    // A mated promoting interposition lets the unpromoted one try, where the
    // piece may stand: the rook checks along rank i, a pawn on 6h and a
    // silver on 7h can step in.
    ttClear();
    setupLine("9/9/9/9/9/9/9/2sp5/4k4 b R 1", "R*9i");
    for (const char* promoting : {"6h6i+", "7h7i+"}) storeChild(1, usiMove(promoting, 1), v, 0, kInfinite, 0, 0, 0);
    stored = generateHere(1, "promoting interpositions mated");
    for (const char* gone : {"6h6i+", "6h6i", "7h7i+"}) EXPECT_FALSE(contains(stored, usiMove(gone, 1))) << gone;
    EXPECT_TRUE(contains(stored, usiMove("7h7i", 1)));

    // A mated pawn drop lets the gold try the same square.
    ttClear();
    setupLine(kRookCheck, "R*5e");
    storeChild(1, usiMove("P*5c", 1), v, 0, kInfinite, 0, reply, 0);
    stored = generateHere(1, "pawn drop mated");
    EXPECT_FALSE(contains(stored, usiMove("P*5c", 1)));
    EXPECT_TRUE(contains(stored, usiMove("G*5c", 1)));
    EXPECT_TRUE(contains(stored, usiMove("P*5d", 1)));
    EXPECT_FALSE(contains(stored, usiMove("G*5d", 1)));
}

TEST(DefenderEvaluation, DisproofEstimateCountsTheKingsRoomAndTheAttackersChecks) {
    // The gold checks from 5f and the king takes it; what is left around the
    // king on 5f (or 5b) decides: floor(checks / 2) - free squares + 9.
    struct Case {
        const char* what;
        const char* sfen;
        const char* check;
        const char* evasion;
        int16_t globalPn, dn;
    };
    const Case cases[] = {
        {"eight free squares, nothing near, an empty hand: 0 - 8 + 9", "9/9/9/9/4k4/9/4G4/9/9 b - 1", "5g5f", "5e5f",
         32000, 1},
        {"a gold in hand checks from six empty squares", "9/9/9/9/4k4/9/4G4/9/9 b G 1", "5g5f", "5e5f", 32000, 4},
        {"a bishop in hand from the four diagonals", "9/9/9/9/4k4/9/4G4/9/9 b B 1", "5g5f", "5e5f", 32000, 3},
        {"a rook in hand from the four files and ranks", "9/9/9/9/4k4/9/4G4/9/9 b R 1", "5g5f", "5e5f", 32000, 3},
        {"a gold and a silver together", "9/9/9/9/4k4/9/4G4/9/9 b GS 1", "5g5f", "5e5f", 32000, 5},
        {"no drop where a defender's piece stands", "9/9/9/9/4k4/5p3/4G4/9/9 b G 1", "5g5f", "5e5f", 32000, 3},
        {"a rook covering the rank below: three squares taken, one check", "9/9/9/9/4k4/9/R3G4/9/9 b - 1", "5g5f",
         "5e5f", 32000, 4},
        {"in the promotion zone a bishop checks after promoting", "4k4/9/4G4/9/2B6/9/9/9/9 b - 1", "5c5b", "5a5b",
         32000, 4},
        {"in the zone a rook checks from every square of its file next to the king",
         "4k4/9/4G4/9/9/9/9/9/5R3 b P 1", "5c5b", "5a5b", 32000, 6},
        {"a defender's own piece next to the king counts where the attacker could take it",
         "9/9/9/9/4k4/5p3/4G4/9/5R3 b P 1", "5g5f", "5e5f", 32000, 4},
        {"once the sum reaches the threshold no estimate is made", "9/9/9/9/4k4/9/4G4/9/9 b G 1", "5g5f", "5e5f", 1, 1},
    };
    for (const Case& c : cases) {
        ttClear();
        setupLine(c.sfen, c.check);
        TrPnt[GamePly] = 0;
        prepareGenerationNode();
        global_pn = c.globalPn;
        generateMoves(1, GamePly);
        const TreeEntry* e = storedEntry(GamePly, usiMove(c.evasion, 1));
        ASSERT_NE(e, nullptr) << c.what;
        EXPECT_EQ(e->dn, c.dn) << c.what;
    }
}

TEST(DefenderEvaluation, LongerDefenceAndTieBreaks) {
    // After R*5e: a defender silver on 6d and gold on 4e can take the rook,
    // the gold an attacker silver on 4f too, the king an attacker pawn on 4b,
    // and the defender holds pawns and a gold.
    ttClear();
    setupLine("4k4/5P3/9/3s5/5g3/5S3/9/9/9 b Rg2p 1", "R*5e");
    const auto entry = [](const char* text, int16_t value) {
        const Move m = usiMove(text, 1);
        TreeEntry e{};
        e.from = uint8_t(moveFrom(m));
        e.to = uint8_t(m & 0xFF);
        e.score = value;
        return e;
    };
    struct Pref {
        const char* e;
        const char* a;
        int expected;
    };
    const Pref prefs[] = {
        {"6d5e", "5a4b", 1},   // taking the checker beats another capture
        {"5a4b", "6d5e", 0},
        {"4e5e", "4e4f", 1},   // even one to a lower square
        {"4e4f", "4e5e", 0},
        {"5a6a", "5a4b", 0},   // a capture beats a non-capture
        {"P*5c", "6d5e", 0},
        {"5a4b", "5a4a", 1},   // a capture elsewhere has no rank of its own: lower square
        {"5a4b", "5a6b", 0},
        {"5a6b", "5a6a", 1},   // board moves: the lower to-square
        {"5a6a", "5a6b", 0},
        {"6d5e+", "6d5e", 1},  // same square: the promotion
        {"6d5e", "6d5e+", 0},
        {"6d6e+", "6d7e+", 0},  // a higher square loses to a promotion
        {"6d7e+", "6d6e+", 1},
        {"5a6a", "P*5c", 1},   // a board move beats a drop
        {"P*5c", "5a6a", 0},
        {"P*5c", "P*5d", 1},   // drops: nearer the king
        {"P*5d", "P*5c", 0},
        {"P*5c", "G*5c", 1},   // then the cheaper kind
        {"G*5c", "P*5c", 0},
    };
    for (const Pref& p : prefs)
        EXPECT_EQ(defencePreferred(entry(p.e, 0), usiMove(p.a, 1)), p.expected) << p.e << " against " << p.a;

    struct Longer {
        const char* e;
        int16_t value;
        const char* a;  // nullptr: no best move yet
        int16_t bestValue;
        uint64_t hand;
        int expected;
    };
    const Longer longer[] = {
        {"P*5c", 40, nullptr, 0, MarkFutile, 0},  // a futile proof never makes an interposition the longest
        {"P*5c", 90, "5a6a", 40, MarkFutile, 0},
        {"5a6a", 40, nullptr, 0, MarkFutile, 1},  // a king move may be
        {"6d5e", 40, nullptr, 0, MarkFutile, 1},  // and so may a capture
        {"P*5c", 40, nullptr, 0, 0, 1},
        {"5a6a", 60, "6d5e", 40, 0, 1},           // the longer one
        {"6d5e", 40, "5a6a", 60, 0, 0},
        {"6d5e", 40, "5a4b", 40, 0, 1},           // equal: the tie-break
        {"5a4b", 40, "6d5e", 40, 0, 0},
    };
    for (const Longer& l : longer)
        EXPECT_EQ(isLongerDefence(entry(l.e, l.value), l.a ? usiMove(l.a, 1) : 0, l.bestValue, l.hand), l.expected)
            << l.e << " (" << l.value << ") against " << (l.a ? l.a : "none") << " (" << l.bestValue << ")";
}
