#include "report/notation.h"

#include "report/output.h"

int32_t tsume_teban;

namespace {

// Rank letters of USI squares, index = rank number (index 0 unused).
constexpr const char* danSFENNameArray[10] = {"", "a", "b", "c", "d", "e", "f", "g", "h", "i"};
// USI drop letters, index = hand kind.
constexpr char kDropLetters[] = " PLNSGBRK";

// Shift_JIS tables, index = file or rank number (index 0 unused).
constexpr const char* kFileDigits[10] = {
    "",
    "\x82\x50",  // full-width 1
    "\x82\x51",  // full-width 2
    "\x82\x52",  // full-width 3
    "\x82\x53",  // full-width 4
    "\x82\x54",  // full-width 5
    "\x82\x55",  // full-width 6
    "\x82\x56",  // full-width 7
    "\x82\x57",  // full-width 8
    "\x82\x58",  // full-width 9
};
constexpr const char* kRankNumerals[10] = {
    "",
    "\x88\xEA",  // 一
    "\x93\xF1",  // 二
    "\x8E\x4F",  // 三
    "\x8E\x6C",  // 四
    "\x8C\xDC",  // 五
    "\x98\x5A",  // 六
    "\x8E\xB5",  // 七
    "\x94\xAA",  // 八
    "\x8B\xE3",  // 九
};
// Piece names in Shift_JIS, index = kind.
constexpr const char* kPieceNames[KIND_NB] = {
    "",
    "\x95\xE0",          // 歩 pawn
    "\x8D\x81",          // 香 lance
    "\x8C\x6A",          // 桂 knight
    "\x8B\xE2",          // 銀 silver
    "\x8B\xE0",          // 金 gold
    "\x8A\x70",          // 角 bishop
    "\x94\xF2",          // 飛 rook
    "\x82\xC6",          // と promoted pawn
    "\x90\xAC\x8D\x81",  // 成香 promoted lance
    "\x90\xAC\x8C\x6A",  // 成桂 promoted knight
    "\x90\xAC\x8B\xE2",  // 成銀 promoted silver
    "\x94\x6E",          // 馬 promoted bishop
    "\x97\xB4",          // 龍 promoted rook
    "\x8B\xCA",          // 玉 king
};
constexpr const char* kDropMark = "\x91\xC5";     // 打
constexpr const char* kPromoteMark = "\x90\xAC";  // 成

int fileNumber(int sq) { return tsume_teban ? colOf(sq) + 1 : 9 - colOf(sq); }
int rankNumber(int sq) { return tsume_teban ? rowOf(sq) + 1 : 9 - rowOf(sq); }

void appendSquare(int sq) { lineAppendf("%d%s", fileNumber(sq), danSFENNameArray[rankNumber(sq)]); }

}  // namespace

void printMoveSfen(Move m) {
    const int from = moveFrom(m);
    if (isDropFrom(from)) {
        lineAppendf("%c*", kDropLetters[droppedKind(from)]);
    } else {
        appendSquare(from);
    }
    appendSquare(moveTo(m));
    if (!isDropFrom(from) && (m & kPromoteBit)) lineAppend("+");
}

void printMoveJapanese(Move m, int kindMoved) {
    const int from = moveFrom(m), to = moveTo(m);
    lineAppend(kFileDigits[fileNumber(to)]);
    lineAppend(kRankNumerals[rankNumber(to)]);
    if (isDropFrom(from)) {
        lineAppend(kPieceNames[droppedKind(from)]);
        lineAppend(kDropMark);
        return;
    }
    lineAppend(kPieceNames[kindMoved]);
    if (m & kPromoteBit) lineAppend(kPromoteMark);
    lineAppendf("(%d%d)", fileNumber(from), rankNumber(from));
}
