/*
 * Derives the evaluation's lookup tables from the board module's masks and distances, which must
 * therefore be valid before a builder here runs. Black's sets come from colour-indexed rank masks,
 * from explicit boxes or by mirroring White's, which must then be written first. Targets are
 * assigned or cleared before bits are added, so a repeated run gives the same tables. Ranks and
 * files count from 0, so index 3 is rank 4 or file d.
 */
#include "evaluation/evaltables.h"

#include <algorithm>
#include <initializer_list>

#include "board/bitboard.h"

namespace varnholt::evaluation {

using board::fileMask;
using board::fileSpanMask;
using board::kingDistance;
using board::rankMask;
using board::ranksAhead;
using board::ranksBehind;
using board::setMask;
using board::taxicabDistance;

Bitboard centreFilesDE;
Bitboard whiteHalf;
Bitboard blackHalf;
Bitboard castledKingSquares[2];
Bitboard pawnFrontArea[2][64];
Bitboard supportSquares[2][64];
Bitboard sentrySquares[2][64];
Bitboard frontFileSquares[2][64];
Bitboard passerRuleSquare[2][64];
Bitboard rankNeighbours[64];
Bitboard adjacentFiles[64];
// Squares on the same rank from the next file inwards up to file c or f: b1 and c1 for a1, f1 and
// g1 for h1, none for files c to f.
Bitboard trappedRookSquares[64];
// King moves to the nearest of d4, e4, d5 and e5, from 0 on those squares to 3 on the board's
// edge.
int centreDistance[64];
int weakKingSquareValue[64];
int weakKingDarkCornerValue[64];
int weakKingLightCornerValue[64];
Bitboard holeZone[2];
Bitboard spaceZone[2];
Bitboard twoKnightsPawnMask[2];
Bitboard filesABGHMask;
int pawnSquareWeight[64];
int kingSquareDanger[64];

namespace {

// The squares of the files first..last (clipped to the board) on the ranks low..high.
Bitboard fileRankBox(int firstFile, int lastFile, int lowRank, int highRank) {
  // A first file beyond the last, or a low rank above the high one, yields the empty set.
  Bitboard box = 0;
  for (int file = std::max(firstFile, 0); file <= std::min(lastFile, 7); ++file)
    for (int rank = std::max(lowRank, 0); rank <= std::min(highRank, 7); ++rank) box |= setMask[makeSquare(file, rank)];
  return box;
}

Bitboard mirrorRanks(Bitboard set) {
  Bitboard mirrored = 0;
  // XOR with 56 flips the three rank bits and keeps the file: c2 is 10, and 10 ^ 56 = 50 is c7.
  for (int square = 0; square < 64; ++square)
    if (set & setMask[square]) mirrored |= setMask[square ^ 56];
  return mirrored;
}

Bitboard squaresOf(std::initializer_list<int> squares) {
  Bitboard set = 0;
  for (int square : squares) set |= setMask[square];
  return set;
}

// Rows stored from rank 8 down to rank 1, files a to h.
constexpr int PAWN_SQUARE_WEIGHT_ROWS[64] = {
    0, 0, 0, 0, 0, 0, 0, 0,  //
    1, 1, 2, 2, 2, 2, 1, 1,  //
    1, 2, 3, 3, 3, 3, 2, 1,  //
    1, 2, 3, 5, 5, 3, 2, 1,  //
    1, 2, 3, 5, 5, 3, 2, 1,  //
    1, 2, 3, 3, 3, 3, 2, 1,  //
    1, 1, 2, 2, 2, 2, 1, 1,  //
    0, 0, 0, 0, 0, 0, 0, 0,
};
// Unlike the pawn rows, these are not symmetric between the ranks: they hold White's view, with 0
// on g1 and 15 on g8.
constexpr int KING_SQUARE_DANGER_ROWS[64] = {
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    7,  10, 12, 12, 12, 12, 10, 7,   //
    2,  2,  4,  8,  8,  4,  2,  2,   //
    2,  0,  2,  5,  5,  2,  0,  2,
};

}  // namespace

void buildEvaluationMasks() {
  centreFilesDE = fileMask[3] | fileMask[4];
  whiteHalf = rankMask[0] | rankMask[1] | rankMask[2] | rankMask[3];
  blackHalf = ~whiteHalf;
  castledKingSquares[WHITE] = squaresOf({A1, B1, C1, F1, G1, H1, A2, B2, G2, H2});
  castledKingSquares[BLACK] = mirrorRanks(castledKingSquares[WHITE]);
}

void buildEvaluationSquareTables() {
  const Square centre[4] = {D4, E4, D5, E5};
  const Square corners[4] = {A1, H1, A8, H8};
  for (Square s = 0; s < 64; ++s) {
    const int f = fileOf(s), r = rankOf(s);
    // Clipping keeps the edge files on the board: for file a the span is a to b, and sides is file
    // b alone.
    const Bitboard threeFiles = fileSpanMask[std::max(f - 1, 0)][std::min(f + 1, 7)];
    const Bitboard sides = threeFiles & ~fileMask[f];
    for (Color color : {WHITE, BLACK}) {
      // Negating the ranks behind keeps the pawn's own rank, while ranksAhead leaves it out. So
      // supportSquares and sentrySquares never overlap and together fill the neighbouring files.
      pawnFrontArea[color][s] = threeFiles & ~ranksBehind[color][s];
      supportSquares[color][s] = sides & ~ranksAhead[color][s];
      sentrySquares[color][s] = sides & ranksAhead[color][s];
      frontFileSquares[color][s] = fileMask[f] & ranksAhead[color][s];
    }
    passerRuleSquare[WHITE][s] = passerRuleSquare[BLACK][s] = 0;
    for (Square t = 0; t < 64; ++t) {
      // A white pawn on rank index r needs 7 - r single steps to promote, and the king may be that
      // many moves away but not behind it. For a5 this is 3, giving files a to d on ranks 5 to 8.
      if (rankOf(t) >= r && kingDistance[s][t] <= 7 - r) passerRuleSquare[WHITE][s] |= setMask[t];
      if (rankOf(t) <= r && kingDistance[s][t] <= r) passerRuleSquare[BLACK][s] |= setMask[t];
    }
    rankNeighbours[s] = sides & rankMask[r];
    adjacentFiles[s] = sides;
    if (f <= 2)
      trappedRookSquares[s] = fileRankBox(f + 1, 2, r, r);
    else if (f >= 5)
      trappedRookSquares[s] = fileRankBox(5, f - 1, r, r);
    else
      trappedRookSquares[s] = 0;

    // The starting values exceed the largest possible distances, 7 king moves and 14 taxicab
    // steps, so the first candidate replaces them.
    int nearestCentre = 8, nearestCorner = 16;
    for (Square c : centre) nearestCentre = std::min(nearestCentre, kingDistance[s][c]);
    for (Square c : corners) nearestCorner = std::min(nearestCorner, taxicabDistance[s][c]);
    centreDistance[s] = nearestCentre;
    // The + 6 cancels the largest distance to a nearest corner: e4 gives 0 - 6 + 6 = 0, a corner 3
    // - 0 + 6 = 9.
    weakKingSquareValue[s] = nearestCentre - nearestCorner + 6;
    // The nearer of a1 and h8 is at most 7 steps away, so 21 - 3 * distance stays at or above 0.
    // On h8 the value is 24, on a8 only 3.
    weakKingDarkCornerValue[s] = nearestCentre + 21 - 3 * std::min(taxicabDistance[s][A1], taxicabDistance[s][H8]);
    weakKingLightCornerValue[s] = nearestCentre + 21 - 3 * std::min(taxicabDistance[s][A8], taxicabDistance[s][H1]);
  }
}

void buildZoneMasks() {
  // Holes cover c3 to f4 for White and c5 to f6 for Black; the space zones reach one rank further
  // back, to c2 and c7.
  holeZone[WHITE] = fileRankBox(2, 5, 2, 3);
  holeZone[BLACK] = fileRankBox(2, 5, 4, 5);
  spaceZone[WHITE] = fileRankBox(2, 5, 1, 3);
  spaceZone[BLACK] = mirrorRanks(spaceZone[WHITE]);
}

void buildEndgameMasks() {
  twoKnightsPawnMask[WHITE] = 0;
  for (int file = 0; file < 8; ++file) {
    // The mask starts on rank 4, but on files b and g only on rank 6. Mirrored for Black's
    // knights, it runs from rank 5, or rank 3 on those two files, down to rank 1.
    const int lowestRank = (file == 1 || file == 6) ? 5 : 3;
    twoKnightsPawnMask[WHITE] |= fileRankBox(file, file, lowestRank, 7);
  }
  twoKnightsPawnMask[BLACK] = mirrorRanks(twoKnightsPawnMask[WHITE]);
  filesABGHMask = fileMask[0] | fileMask[1] | fileMask[6] | fileMask[7];
}

void buildSquareWeightTables() {
  for (Square s = 0; s < 64; ++s) {
    // Squares count from a1 but the rows start at rank 8, so the rank is flipped: g1 is 6 and
    // reads entry 62, in the last row.
    pawnSquareWeight[s] = PAWN_SQUARE_WEIGHT_ROWS[s ^ 56];
    kingSquareDanger[s] = KING_SQUARE_DANGER_ROWS[s ^ 56];
  }
}

}  // namespace varnholt::evaluation
