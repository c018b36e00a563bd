/*
 * Turns a position command into the global arrays board, color and Captured, with the side to move
 * stored as side 0. Move text names squares of the unturned board, so a line with moves is parsed
 * and played there, black as side 0 and white as side 1, and turned at the end if white is then to
 * move. An SFEN without moves is read straight into its final orientation. The return value keeps
 * the real side to move, which the arrays no longer show.
 */
#include "usi/position_command.h"

#include <cstring>

#include "position/board.h"
#include "usi/loop.h"

namespace {

constexpr size_t kBoardStart = 14;  // just after "position sfen "

// Kind of a piece letter of either case (K included), 0 if none.
int letterKind(char c) {
    switch (c) {
    case 'P': case 'p': return PAWN;
    case 'L': case 'l': return LANCE;
    case 'N': case 'n': return KNIGHT;
    case 'S': case 's': return SILVER;
    case 'G': case 'g': return GOLD;
    case 'B': case 'b': return BISHOP;
    case 'R': case 'r': return ROOK;
    case 'K': case 'k': return KING;
    default: return 0;
    }
}

inline bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

// Square of file 1..9 and rank 1..9 in either orientation.
inline int squareOf(int file, int rank, bool turned) {
    // The two orientations of a square add up to 80: file 7, rank 7 is 9*2+2 = 20 unturned and
    // 9*6+6 = 60 turned. turnPosition relies on the same pairing.
    return turned ? 9 * (rank - 1) + (file - 1) : 9 * (9 - rank) + (9 - file);
}

// Owner of a letter: upper case is black, side 0 unturned and side 1 turned.
inline int ownerOf(char c, bool turned) { return isUpper(c) != turned ? 0 : 1; }

void setPiece(char c, int sq, bool turned) {
    const int k = letterKind(c);
    if (k == 0) return;
    board[sq] = int16_t(k);
    color[sq] = int16_t(ownerOf(c, turned));
}

// "+" before a letter: only the kinds that promote count.
void setPromoted(char c, int sq, bool turned) {
    const int k = letterKind(c);
    if (k == 0 || k == GOLD || k == KING) return;
    board[sq] = promoted[k];
    color[sq] = int16_t(ownerOf(c, turned));
}

// Stores the count instead of adding to it, and a kind the SFEN does not name is never written, so
// positionCommand has to call clearHands first. The "-" of an empty hand is no piece letter and
// changes nothing.
void setHand(char c, int count, bool turned) {
    const int k = letterKind(c);
    if (k == 0 || k == KING) return;
    Captured[ownerOf(c, turned)][k] = int16_t(count);
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

void parseSfen(const char* line, bool turned) {
    const size_t len = std::strlen(line);
    size_t p = kBoardStart;
    for (int rank = 1; rank <= 9; rank++) {
        int filled = 0;
        while (filled < 9) {
            if (p >= len) return;
            const char c = line[p++];
            // A rank ends when nine squares are filled, not at its slash, so the slash is met and
            // skipped at the start of the next rank.
            if (c == '/') continue;
            if (c >= '1' && c <= '9') {
                for (int n = c - '0'; n > 0 && filled < 9; n--, filled++) {
                    const int sq = squareOf(9 - filled, rank, turned);
                    board[sq] = EMPTY;
                    color[sq] = kNoSide;
                }
                continue;
            }
            const int sq = squareOf(9 - filled, rank, turned);
            // The sign and the letter after it fill one square together.
            if (c == '+') {
                if (p >= len) return;
                setPromoted(line[p++], sq, turned);
            } else {
                setPiece(c, sq, turned);
            }
            filled++;
        }
    }
    p += 3;  // the blank, the side letter, the blank
    while (p < len && line[p] != ' ') {
        int count = 1;
        if (line[p] >= '1' && line[p] <= '9') {
            count = line[p++] - '0';
            // Counts may have two digits: "18p" gives 1*10+8 = 18 pawns.
            if (p < len && isDigit(line[p])) count = count * 10 + (line[p++] - '0');
        }
        if (p >= len || line[p] == ' ') break;
        setHand(line[p++], count, turned);
    }
}

// Unturned square of a file digit and a rank letter, -1 if off the board.
inline int textSquare(char file, char rank) {
    if (file < '1' || file > '9' || rank < 'a' || rank > 'i') return -1;
    // For "7g" this gives 9*2+2 = 20, the same square as squareOf(7, 7, false).
    return 9 * ('i' - rank) + (9 - (file - '0'));
}

}  // namespace

void setStartPosition() {
    for (int sq = 0; sq < kSquares; sq++) {
        board[sq] = Stboard[sq];
        color[sq] = Stcolor[sq];
    }
    for (auto& side : Captured)
        for (auto& n : side) n = 0;
}

void clearHands() {
    for (auto& side : Captured)
        for (int k = PAWN; k <= ROOK; k++) side[k] = 0;
}

void parseSfenBlack(const char* line) { parseSfen(line, false); }
void parseSfenWhite(const char* line) { parseSfen(line, true); }

// The returned length includes the blank after the move, 5 for "7g7f " and 6 with a "+". Only the
// text, the squares and the hand are checked, not how a piece may move.
int applyMoveText(const char* text, size_t length, int mover) {
    if (length < 4) return 0;
    const int s = mover == kBlackToMove ? 0 : 1;
    if (text[1] == '*') {
        const int sq = textSquare(text[2], text[3]);
        if (sq < 0) return 0;
        const char x = text[0];
        const int kind = isUpper(x) ? letterKind(x) : 0;
        if (kind == 0 || kind == KING) return 5;  // passed over, but counts as played
        // A drop of a piece not in hand, or onto an occupied square, ends the list.
        if (Captured[s][kind] <= 0 || color[sq] != kNoSide) return 0;
        board[sq] = int16_t(kind);
        color[sq] = int16_t(s);
        Captured[s][kind]--;
        return 5;
    }
    const int from = textSquare(text[0], text[1]);
    const int to = textSquare(text[2], text[3]);
    if (from < 0 || to < 0 || board[from] == EMPTY) return 0;
    if (color[to] == s) return 0;  // a capture of one's own piece ends the list
    const bool promote = length >= 5 && text[4] == '+';
    // A captured promoted piece goes to the hand as its unpromoted kind. This must come before
    // board[to] is overwritten below.
    if (color[to] != kNoSide) Captured[s][unpromoted[board[to]]]++;
    const int kind = promote ? promoted[board[from]] : board[from];
    board[from] = EMPTY;
    color[from] = kNoSide;
    board[to] = int16_t(kind);
    color[to] = int16_t(s);
    return promote ? 6 : 5;
}

int applyMoveList(const char* line, size_t length, int mover) {
    const char* moves = std::strstr(line, " moves ");
    if (!moves) return mover;
    // Skips the 7 characters of " moves ". For "7g7f 3c3d" the offset grows by 5 twice, which puts
    // it one past the end and stops the loop with the first mover to move again.
    size_t offset = size_t(moves - line) + 7;
    while (offset < length) {
        const int n = applyMoveText(line + offset, length - offset, mover);
        if (n == 0) break;
        mover = mover == kBlackToMove ? kWhiteToMove : kBlackToMove;
        offset += size_t(n);
    }
    return mover;
}

void turnPosition() {
    // Each square swaps with its partner at 80 minus its index. The centre is its own partner and
    // stays put, but its colour is still flipped by the loop over color.
    for (int i = 0; i < kSquares / 2; i++) {
        const int j = kSquares - 1 - i;
        int16_t b = board[i], c = color[i];
        board[i] = board[j];
        color[i] = color[j];
        board[j] = b;
        color[j] = c;
    }
    for (auto& c : color)
        if (c != kNoSide) c ^= 1;
    for (int k = 0; k < KIND_NB; k++) {
        int16_t h = Captured[0][k];
        Captured[0][k] = Captured[1][k];
        Captured[1][k] = h;
    }
}

int positionCommand(const char* line) {
    const size_t len = std::strlen(line);
    const bool hasMoves = std::strstr(line, " moves ") != nullptr;
    int code;
    if (keywordMatch(line, "position startpos")) {
        setStartPosition();
        code = kBlackToMove;
        if (hasMoves) {
            code = applyMoveList(line, len, kBlackToMove);
            if (code == kWhiteToMove) turnPosition();
        }
        return code;
    }
    code = std::strstr(line, " w ") ? kWhiteToMove : kBlackToMove;
    clearHands();
    if (hasMoves) {
        // Parsed unturned even when white is to move, because the moves that follow use unturned
        // squares; turning waits until the last move has settled whose turn it is.
        parseSfenBlack(line);
        code = applyMoveList(line, len, code);
        if (code == kWhiteToMove) turnPosition();
    } else if (code == kBlackToMove) {
        parseSfenBlack(line);
    } else {
        parseSfenWhite(line);
    }
    return code;
}
