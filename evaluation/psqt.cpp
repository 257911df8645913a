/*
 * Fills the table of material plus square bonus for every man and square. initPieceSquareTables
 * clears the table, then fillKind runs once per kind: it scales the White base values, adds the
 * piece value to both halves and copies the result, rank-mirrored, to Black's code. Both colours
 * keep the same sign, so an entry counts for the man's owner and is not in White's view. Later
 * changes to the parameters reach the table only through another call.
 */
#include "evaluation/psqt.h"

#include "protocol/parameters.h"

namespace varnholt::evaluation {

PackedScore pieceSquareTable[16][64];

namespace {

// Square bonuses of the White men, rank 1 to rank 8, files a to d; files e to h mirror
// them. Scaled by 100/256 when the table is built.
struct BaseTable {
  int opening[8][4];
  int endgame[8][4];
};

// clang-format off
constexpr BaseTable PAWN_BASE = {
    {{0, 0, 0, 0}, {-28, -6, 4, 14}, {-28, -6, 9, 36}, {-28, -6, 17, 58},
     {-28, -6, 17, 36}, {-28, -6, 9, 14}, {-28, -6, 4, 14}, {0, 0, 0, 0}},
    {{0, 0, 0, 0}, {-8, -8, -8, -8}, {-8, -8, -8, -8}, {-8, -8, -8, -8},
     {-8, -8, -8, -8}, {-8, -8, -8, -8}, {-8, -8, -8, -8}, {0, 0, 0, 0}},
};
constexpr BaseTable KNIGHT_BASE = {
    {{-135, -107, -80, -67}, {-93, -67, -39, -25}, {-53, -25, 1, 13}, {-25, 1, 27, 41},
     {-11, 13, 41, 55}, {-11, 13, 41, 55}, {-53, -25, 1, 13}, {-193, -67, -39, -25}},
    {{-104, -79, -55, -42}, {-79, -55, -30, -17}, {-55, -30, -6, 5}, {-42, -17, 5, 18},
     {-42, -17, 5, 18}, {-55, -30, -6, 5}, {-79, -55, -30, -17}, {-104, -79, -55, -42}},
};
constexpr BaseTable BISHOP_BASE = {
    {{-40, -40, -35, -30}, {-17, 0, -4, 0}, {-13, -4, 8, 4}, {-8, 0, 4, 17},
     {-8, 0, 4, 17}, {-13, -4, 8, 4}, {-17, 0, -4, 0}, {-17, -17, -13, -8}},
    {{-59, -42, -35, -26}, {-42, -26, -18, -11}, {-35, -18, -11, -4}, {-26, -11, -4, 4},
     {-26, -11, -4, 4}, {-35, -18, -11, -4}, {-42, -26, -18, -11}, {-59, -42, -35, -26}},
};
// The opening rows are equal, so that bonus depends on the file alone; the endgame 3 scales to 1
// on every square (300 / 256).
constexpr BaseTable ROOK_BASE = {
    {{-12, -7, -2, 2}, {-12, -7, -2, 2}, {-12, -7, -2, 2}, {-12, -7, -2, 2},
     {-12, -7, -2, 2}, {-12, -7, -2, 2}, {-12, -7, -2, 2}, {-12, -7, -2, 2}},
    {{3, 3, 3, 3}, {3, 3, 3, 3}, {3, 3, 3, 3}, {3, 3, 3, 3},
     {3, 3, 3, 3}, {3, 3, 3, 3}, {3, 3, 3, 3}, {3, 3, 3, 3}},
};
constexpr BaseTable QUEEN_BASE = {
    {{8, 8, 8, 8}, {8, 8, 8, 8}, {8, 8, 8, 8}, {8, 8, 8, 8},
     {8, 8, 8, 8}, {8, 8, 8, 8}, {8, 8, 8, 8}, {8, 8, 8, 8}},
    {{-80, -54, -42, -30}, {-54, -30, -18, -6}, {-42, -18, -6, 6}, {-30, -6, 6, 18},
     {-30, -6, 6, 18}, {-42, -18, -6, 6}, {-54, -30, -18, -6}, {-80, -54, -42, -30}},
};
constexpr BaseTable KING_BASE = {
    {{287, 311, 262, 214}, {262, 287, 238, 190}, {214, 238, 190, 142}, {190, 214, 167, 119},
     {167, 190, 142, 94}, {142, 167, 119, 69}, {119, 142, 94, 46}, {94, 119, 69, 21}},
    {{18, 77, 105, 135}, {77, 135, 165, 193}, {105, 165, 193, 222}, {135, 193, 222, 251},
     {135, 193, 222, 251}, {105, 165, 193, 222}, {77, 135, 165, 193}, {18, 77, 105, 135}},
};
// clang-format on

void fillKind(PieceCode kind, const BaseTable& base, int valueOpening, int valueEndgame) {
  for (Square square = 0; square < 64; ++square) {
    int rank = rankOf(square), file = fileOf(square);
    // Files e to h fold onto d to a: file g (6) reads column 1, the b-file.
    int column = file < 4 ? file : 7 - file;
    // Integer division truncates towards zero, as the scaling requires.
    int opening = base.opening[rank][column] * 100 / 256 + valueOpening;
    // A knight on a1 gets -104 * 100 / 256 = -40 here, where a right shift by 8 would give -41.
    int endgame = base.endgame[rank][column] * 100 / 256 + valueEndgame;
    pieceSquareTable[kind][square] = makeScore(opening, endgame);
  }
  // Needs the White row complete: Black's a1 (0) reads White's a8 (56), which a merged loop would
  // not have written yet. The kind code must be even, so that setting bit 0 selects Black's row.
  for (Square square = 0; square < 64; ++square)
    pieceSquareTable[kind | 1][square] = pieceSquareTable[kind][square ^ 56];
}

}  // namespace

void initPieceSquareTables() {
  const EvaluationParameters& values = protocol::evaluationParameters;
  // Rows that no fillKind call writes stay zero.
  for (auto& row : pieceSquareTable)
    for (PackedScore& entry : row) entry = PackedScore();
  fillKind(PAWN, PAWN_BASE, protocol::PAWN_VALUE_OPENING, protocol::PAWN_VALUE_ENDGAME);  // not the pawn options
  fillKind(KNIGHT, KNIGHT_BASE, values.knightOpening, values.knightEndgame);
  fillKind(BISHOP, BISHOP_BASE, values.bishopOpening, values.bishopEndgame);
  fillKind(ROOK, ROOK_BASE, values.rookOpening, values.rookEndgame);
  fillKind(QUEEN, QUEEN_BASE, values.queenOpening, values.queenEndgame);
  // The king has no material value, so its entries are the square bonus alone.
  fillKind(KING, KING_BASE, 0, 0);
}

}  // namespace varnholt::evaluation
