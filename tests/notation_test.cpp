// USI and Japanese move texts, in both orientations.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>

#include "capture_stdout.h"
#include "position/board.h"
#include "report/notation.h"
#include "report/output.h"

namespace {

// The origin goes in the high byte and the destination, with its promotion bit, in the low byte.
// Origins 0 to 80 are squares. In the cases below a drop is 81 plus the kind for side 0 and 96
// plus the kind for side 1, so 82 and 97 both drop a pawn.
constexpr Move mv(int from, int to) { return Move(from << 8 | to); }

// The text a notation function appends, without the line's newline.
template <class Fn>
std::string lineText(Fn&& fn) {
    std::string out = captureStdout([&] {
        lineStart();
        fn();
        lineEnd();
    });
    // back() on an empty string is undefined, so the emptiness test has to come first.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Converts UTF-8 text to Shift_JIS with the C library.
std::string toShiftJis(const std::string& utf8) {
    iconv_t cd = iconv_open("SHIFT_JIS", "UTF-8");
    // Failures come back as ASCII text that no move text equals, so the caller's comparison fails
    // and prints the reason.
    if (cd == iconv_t(-1)) return "<no Shift_JIS converter>";
    std::string in = utf8;
    char out[256];
    // iconv advances src and dst as it converts, which is why it needs the writable copy and why
    // dst - out is the length of the result.
    char* src = in.data();
    char* dst = out;
    size_t srcLeft = in.size(), dstLeft = sizeof out;
    size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (rc == size_t(-1)) return "<conversion failed>";
    return std::string(out, dst - out);
}

// tsume_teban is a global that the tests overwrite. Restoring it keeps one test's orientation from
// leaking into the next.
class Notation : public ::testing::Test {
protected:
    void SetUp() override { savedTeban = tsume_teban; }
    void TearDown() override { tsume_teban = savedTeban; }
    int32_t savedTeban;
};

}  // namespace

TEST_F(Notation, UsiText) {
    struct Case {
        int teban;
        Move m;
        const char* text;
    };
    // Squares count nine to a row. Square 20 is row 2, column 2: with teban 0 it reads as file 9-2
    // and rank 9-2, giving 7g, and with teban 1 as file 2+1 and rank 2+1, giving 3c. Square 40 is
    // the centre and reads 5e either way.
    const Case cases[] = {
        {0, mv(97, 40), "P*5e"},     // side-1 pawn drop
        {0, mv(82, 40), "P*5e"},     // side-0 pawn drop
        {0, mv(20, 29), "7g7f"},
        {1, mv(20, 29), "3c3d"},
        {0, mv(60, 198), "3c2b+"},   // to-byte 198 = square 70 with the promotion bit
        {1, mv(60, 198), "7g8h+"},
        {0, mv(0, 80), "9i1a"},      // the corners
        {1, mv(0, 80), "1a9i"},
        {0, mv(83, 0), "L*9i"},      // every drop letter, both drop bases
        {1, mv(99, 8), "N*9a"},
        {0, mv(85, 72), "S*9a"},
        {1, mv(101, 72), "G*1i"},
        {0, mv(87, 40), "B*5e"},
        {0, mv(103, 44), "R*1e"},
    };
    for (const Case& c : cases) {
        tsume_teban = c.teban;
        EXPECT_EQ(lineText([&] { printMoveSfen(c.m); }), c.text) << "move " << c.m << " teban " << c.teban;
    }
}

// The expected bytes are written out, so this test does not depend on iconv.
TEST_F(Notation, JapaneseExamplesByteForByte) {
    tsume_teban = 0;
    EXPECT_EQ(lineText([] { printMoveJapanese(mv(20, 29), PAWN); }),
              "\x82\x56\x98\x5A\x95\xE0(77)");  // ７六歩(77)
    EXPECT_EQ(lineText([] { printMoveJapanese(mv(87, 40), BISHOP); }),
              "\x82\x54\x8C\xDC\x8A\x70\x91\xC5");  // ５五角打
    EXPECT_EQ(lineText([] { printMoveJapanese(mv(60, 198), SILVER); }),
              "\x82\x51\x93\xF1\x8B\xE2\x90\xAC(33)");  // ２二銀成(33)
    EXPECT_EQ(lineText([] { printMoveJapanese(mv(82, 80), PAWN); }),
              "\x82\x50\x88\xEA\x95\xE0\x91\xC5");  // １一歩打
}

TEST_F(Notation, JapaneseText) {
    struct Case {
        int teban;
        PieceKind moved;  // kind on the origin of a board move, the dropped kind of a drop
        Move m;
        const char* utf8;
    };
    const Case cases[] = {
        {1, PAWN, mv(20, 29), "３四歩(33)"},
        {0, GOLD, mv(21, 30), "６六金(67)"},
        {1, GOLD, mv(21, 30), "４四金(43)"},
        {1, PAWN, mv(97, 40), "５五歩打"},
        {0, ROOK, mv(88, 0), "９九飛打"},
        {1, BISHOP, mv(102, 0), "１一角打"},
        {0, ROOK, mv(0, 80), "１一飛(99)"},
        {1, ROOK, mv(0, 80 | kPromoteBit), "９九飛成(11)"},
    };
    for (const Case& c : cases) {
        tsume_teban = c.teban;
        EXPECT_EQ(lineText([&] { printMoveJapanese(c.m, c.moved); }), toShiftJis(c.utf8)) << c.utf8;
    }
}

TEST_F(Notation, JapaneseNameOfEveryKind) {
    // Indexed by PieceKind, so the order must follow that enum. Entry 0 is a placeholder that the
    // loop skips.
    const char* names[KIND_NB] = {"",   "歩", "香", "桂", "銀", "金", "角", "飛",
                                  "と", "成香", "成桂", "成銀", "馬", "龍", "玉"};
    tsume_teban = 0;
    for (int kind = PAWN; kind <= KING; kind++) {
        const std::string expected = toShiftJis(std::string("４五") + names[kind] + "(55)");
        EXPECT_EQ(lineText([kind] { printMoveJapanese(mv(40, 41), kind); }), expected) << names[kind];
    }
}
