// Defence selection among a defender node's evasions, and the proof hand of
// a defender node.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "position/board.h"
#include "position/keys.h"
#include "search/defence.h"
#include "search/tt.h"
#include "tests/test_position.h"

namespace {

// The defender king on 5a, a silver on 6d and a gold on 7e; the attacker
// has a pawn on 4b and a rook on 5e.
constexpr const char* kBoard = "4k4/5P3/9/3s5/2g1R4/9/9/9/9 b 2p 1";

// One evasion of a defender node as a case states it. The mover and any captured piece are not
// given here, because those can only come from the board set up by setupSfen(kBoard).
struct Evasion {
    const char* move;   // USI text of the defender's move; drops as "P*5d"
    const char* reply;  // the table's reply, nullptr for none
    int16_t dn, order;
};

// Packs a move as from-byte in the high half and to-byte in the low half. A drop's from-byte is
// kDropBase1 + PAWN, which is 97, so "P*5d" becomes 97 << 8 | 49. No promotion bit is ever set, so
// the cases can hold unpromoted moves only.
uint16_t usiMove(const char* text) {
    if (text[1] == '*') return uint16_t((kDropBase1 + PAWN) << 8 | usiSquare(text + 2));  // pawn drops only
    return uint16_t(usiSquare(text) << 8 | usiSquare(text + 2));
}

// Value-initialises the entry so that the fields no case sets, such as pn and score, are zero
// before and after selection. A reply of 0 stands for a move without a table reply.
TreeEntry makeEntry(const Evasion& v) {
    const uint16_t m = usiMove(v.move);
    TreeEntry e{};
    e.from = uint8_t(moveFrom(m));
    e.to = uint8_t(m & 0xFF);
    e.reply = v.reply ? usiMove(v.reply) : 0;
    e.dn = v.dn;
    e.order = v.order;
    return e;
}

// Compares the whole entry as bytes, so a change to any field shows up, not only a change of the
// move.
bool sameEntry(const TreeEntry& a, const TreeEntry& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// Each case writes its evasions into Tree, calls selectDefence and checks both the returned bound
// and the new arrangement. Lower order goes first, then lower dn. The bound comes from the chosen
// move's own order group: with orders 3, 0, 0 and dn 1, 9, 12, entry 1 is chosen and the bound is
// 12, not 1. Equivalent moves differ by their order of arrival: a later king move to a lower
// square replaces the first and leaves the replaced dn as the bound, while a later one to a higher
// square leaves kPnInfinite.
TEST(DefenceSelection, ChoosesByOrderThenDnAndTakesEquivalentMovesAsOne) {
    struct Case {
        const char* what;
        std::vector<Evasion> evasions;
        int chosen;
        PnDn bound;
    };
    const Case cases[] = {
        {"a single evasion", {{"5a4a", "5e4e", 3, 0}}, 0, kPnInfinite},
        {"the smaller dn; the other's dn bounds", {{"5a4a", nullptr, 5, 0}, {"5a6a", nullptr, 3, 0}}, 1, 5},
        {"equal dn: the first stays", {{"5a4a", nullptr, 4, 0}, {"5a6a", nullptr, 4, 0}}, 0, 4},
        {"the bound is the next smallest dn",
         {{"5a4a", nullptr, 6, 0}, {"5a6a", nullptr, 2, 0}, {"5a6b", nullptr, 4, 0}}, 1, 4},
        {"ordinary evasions before a drop taken for futile",
         {{"P*5d", nullptr, 1, 3}, {"5a4a", nullptr, 9, 0}, {"5a6a", nullptr, 12, 0}}, 1, 12},
        {"a futile drop waits whatever its dn", {{"5a4a", nullptr, 9, 0}, {"P*5d", nullptr, 1, 3}}, 0, kPnInfinite},
        {"of two futile drops the nearer", {{"P*5d", nullptr, 1, 3}, {"P*5c", nullptr, 5, 2}}, 1, kPnInfinite},
        {"replies from different squares: not equivalent", {{"5a6a", "5e6e", 9, 0}, {"5a4a", "4b4a", 1, 0}}, 1, 9},
        {"equivalent king moves: the lower square, whatever the dn", {{"5a4a", "5e4e", 1, 0}, {"5a6a", "5e6e", 9, 0}},
         1, 1},
        {"equivalent king moves: a higher square does not replace", {{"5a6a", "5e6e", 9, 0}, {"5a4a", "5e4e", 1, 0}},
         0, kPnInfinite},
        {"equivalent moves of another piece: the first stays", {{"6d6e", "5e5d", 9, 0}, {"6d7c", "5e5d", 1, 0}}, 0,
         kPnInfinite},
        {"equivalent moves to one square: the first stays", {{"6d6e", "5e5d", 9, 0}, {"7e6e", "5e5d", 1, 0}}, 0,
         kPnInfinite},
        {"a capture and a non-capture are not equivalent", {{"5a6b", "5e4e", 9, 0}, {"5a4b", "5e4e", 1, 0}}, 1, 9},
        {"a drop is never equivalent", {{"6d5c", "5e4e", 9, 0}, {"P*5c", "5e4e", 1, 0}}, 1, 9},
    };
    // The board has to be in place because equivalence depends on it: 5a4b is a capture only
    // because a pawn stands on 4b, and nothing in the entry says so.
    setupSfen(kBoard);
    constexpr int a = 50;  // away from Tree[0]
    for (const Case& c : cases) {
        // The selection rearranges Tree in place, so an untouched copy is kept to compare with.
        std::vector<TreeEntry> before;
        for (const Evasion& v : c.evasions) before.push_back(makeEntry(v));
        for (size_t i = 0; i < before.size(); i++) Tree[a + i] = before[i];
        // Both ends of the range passed to selectDefence are inclusive; a single evasion gives a
        // == b.
        const int b = a + int(before.size()) - 1;
        EXPECT_EQ(selectDefence(a, b), c.bound) << c.what;
        // The chosen entry and the first one exchange places, the rest stay.
        for (size_t i = 0; i < before.size(); i++) {
            // Index in the old order of the entry now expected at i. With chosen 1 of three, the
            // slots 0, 1, 2 expect the old entries 1, 0, 2; with chosen 0 every entry stays in
            // place.
            const size_t from = i == 0 ? size_t(c.chosen) : i == size_t(c.chosen) ? 0 : i;
            EXPECT_TRUE(sameEntry(Tree[a + i], before[from])) << c.what << ": entry " << i;
        }
    }
}

// The expected hand is what the proofs used, plus the attacker's full count of each kind the
// defender has none of, limited to what the attacker holds. For example, hand G2|S1|P3 with proofs
// S1|P1 and no gold at the defender gives G2|S1|P1.
TEST(DefenderProofHand, KeepsWhatTheProofsNeedAndEveryKindTheDefenderLacks) {
    // Pawns are a binary count starting at bit 20, while other kinds set one bit per piece: two
    // golds are 0x3000, not 0x2000.
    constexpr uint64_t P1 = 0x100000, P2 = 0x200000, P3 = 0x300000, S1 = 0x100, G1 = 0x1000, G2 = 0x3000,
                       R1 = 0x40000;
    struct Case {
        const char* what;
        const char* defenderHolds;  // kinds the defender has one of, as "PLNSGBR"
        uint64_t hand, unionOfProofs, expected;
    };
    const Case cases[] = {
        {"the defender holds every kind: what the proofs used", "PLNSGBR", G2 | S1 | P3, G1 | P1, G1 | P1},
        {"no gold with the defender: every gold stays", "PLNSBR", G2 | S1 | P3, S1 | P1, G2 | S1 | P1},
        {"no gold with the defender, whatever the proofs used", "PLNSBR", G2 | S1 | P3, 0, G2},
        {"no pawn with the defender: the pawn count stays", "LNSGBR", G2 | S1 | P3, G1 | P1, G1 | P3},
        {"nothing with the defender: the whole hand", "", G2 | S1 | R1 | P3, 0, G2 | S1 | R1 | P3},
        {"pieces beyond the hand are dropped", "PLNSGBR", S1 | P1, R1 | S1, S1},
        {"more pawns than the hand holds: the hand's pawns", "PLNSGBR", G1 | P2, G1 | P3, G1 | P2},
        {"marks are not part of a hand", "PLNSGBR", G2 | P1, G1 | MarkFutile | MarkDropPawn, G1},
    };
    static const char kinds[] = "PLNSGBR";
    for (const Case& c : cases) {
        // Kinds start at PAWN = 1, hence kinds[k - 1]. The index stays within the seven letters,
        // which matters because strchr would also find the terminating null, even in an empty
        // string.
        for (int k = PAWN; k <= ROOK; k++) Captured[1][k] = std::strchr(c.defenderHolds, kinds[k - 1]) != nullptr;
        capbit = c.hand;
        EXPECT_EQ(defenderProofHand(c.unionOfProofs), c.expected) << c.what;
    }
    // Captured is global, so side 1's hand is emptied again for the tests that run later in this
    // process.
    std::memset(Captured[1], 0, sizeof Captured[1]);
}
