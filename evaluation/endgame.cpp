/*
 * Turns thin-material positions into numbers the evaluation can apply: how many sixteenths of its
 * endgame score the side ahead may keep, and how badly a lone king stands. getEndgameScaleFactor
 * picks one rule by id, and its caller takes the smaller of that answer and the material record's
 * winning chance, so 16 means no reduction. The pawns-only, rook and queen rules rest on one
 * shared test, whether the defending king stands in a pawn's front area. The evaluation tables
 * must be built before the first call, and the rules do not check that side has the material they
 * expect.
 */
#include "evaluation/endgame.h"

#include <cstdlib>

#include "board/bitboard.h"
#include "evaluation/evaltables.h"
#include "evaluation/evaluation.h"
#include "evaluation/material.h"
#include "evaluation/relative.h"

namespace varnholt::evaluation {

using board::countBits;
using board::darkSquares;
using board::fileMask;
using board::highestSquare;
using board::kingDistance;
using board::lightSquares;
using board::popHighestSquare;

namespace {

Bitboard pawnsOf(const Position& position, Color color) { return position.piecesOfType[PAWN | color]; }

Square defendingKing(const Position& position, Color side) { return position.kingSquare[otherColor(side)]; }

// The pawn files a defender can hold: exactly one of the two pairs, or a single file.
bool isHoldableFileSet(uint32_t files, uint32_t firstPair, uint32_t secondPair) {
  // Clearing the lowest bit leaves zero for a single file, doubled pawns included. Files a and b
  // give 3 & 2 = 2, so they pass only as a named pair; the empty set needs its own test because it
  // would also leave zero.
  return files == firstPair || files == secondPair || (files != 0 && (files & (files - 1)) == 0);
}

}  // namespace

bool isKingOnPawnPath(Square kingSquare, Square pawnSquare, Color pawnColour) {
  // Against a white pawn on a5, a king on b5 or b8 counts, one on b4 or c8 does not.
  return (pawnFrontArea[pawnColour][pawnSquare] >> kingSquare) & 1;
}

int scalePawnsOnly(const Position& position, Color side) {
  Bitboard pawns = pawnsOf(position, side);
  // One pawn off the a and h files is enough for the full factor. With pawns on both edge files
  // the king cannot be in front of both, so the loop below also ends in 16.
  if (pawns & ~(fileMask[0] | fileMask[7])) return 16;
  const Square king = defendingKing(position, side);
  Square pawn;
  while ((pawn = popHighestSquare(&pawns)) >= 0)
    if (!isKingOnPawnPath(king, pawn, side)) return 16;
  return 0;
}

int scaleTwoKnightsVsPawns(const Position& position, Color side) {
  // The mask goes by the knights' colour but is tested against the defender's pawns. Against
  // White's knights a black pawn on b6 gives 8, a lone one on b5 gives 0.
  return (pawnsOf(position, otherColor(side)) & twoKnightsPawnMask[side]) ? 8 : 0;
}

Bitboard getRookPawnSquares(const Position& position, Color side) {
  // No light-squared bishop is read as a dark one, even if side has no bishop at all. White's dark
  // bishop can never cover a8, nor its light one h8.
  const bool lightBishop = (position.piecesOfType[BISHOP | side] & lightSquares) != 0;
  Square corner;
  if (side == WHITE)
    corner = lightBishop ? H8 : A8;
  else
    corner = lightBishop ? A1 : H1;
  const int cornerFile = fileOf(corner);
  const int nextFile = cornerFile == 0 ? 1 : 6;
  const Bitboard pawns = pawnsOf(position, side);
  // A pawn on the file next to the corner file keeps all pawns in the count. With a dark white
  // bishop, pawns on a5 and d4 and the black king on b7, only d4 is returned.
  if (kingDistance[defendingKing(position, side)][corner] <= 1 && !(pawns & fileMask[nextFile]))
    return pawns & ~fileMask[cornerFile];
  return pawns;
}

bool hasOppositeBishops(const Position& position) {
  const Bitboard white = position.piecesOfType[WHITE_BISHOP], black = position.piecesOfType[BLACK_BISHOP];
  if (countBits(white) != 1 || countBits(black) != 1) return false;
  return ((white | black) & lightSquares) && ((white | black) & darkSquares);
}

int scaleBishopAndPawns(const Position& position, Color side) {
  const int count = countBits(getRookPawnSquares(position, side));
  // Opposite bishops mean the defender has exactly one, so two counted pawns give 8 and one gives
  // 0.
  if (hasOppositeBishops(position))
    return count > getPieceTypeCount(position, BISHOP | otherColor(side)) ? 8 : 0;
  return count > 0 ? 16 : 0;
}

int scaleRookPawnVsRook(const Position& position, Color side) {
  // Only one pawn is examined, so the rule fits a side with exactly one.
  const Square pawn = highestSquare(pawnsOf(position, side));
  if (!isKingOnPawnPath(defendingKing(position, side), pawn, side)) return 16;
  if (filesABGHMask & board::setMask[pawn]) return 2;
  if (relativeRank(position.kingSquare[side], side) < 5 || relativeRank(pawn, side) < 5) return 2;
  return 16;
}

int scaleRookTwoPawnsVsRook(const Position& position, Color side) {
  const Square king = defendingKing(position, side);
  if (relativeRank(king, side) == 7) return 16;
  uint32_t files = 0;
  Bitboard pawns = pawnsOf(position, side);
  Square pawn;
  while ((pawn = popHighestSquare(&pawns)) >= 0) {
    files |= fileBit(fileOf(pawn));
    if (!isKingOnPawnPath(king, pawn, side)) {
      const int fileGap = std::abs(fileOf(king) - fileOf(pawn));
      const int rankGap = relativeRank(pawn, side) - relativeRank(king, side);
      // A king two files away still holds if it is ahead of the pawn. With white pawns on a4 and
      // c4 and the black king on c6, the a-pawn has gaps 2 and -2 and passes, and files a and c
      // then give 4; from d6 the file gap is 3 and the result 16.
      if (fileGap > 2 || (fileGap == 2 && rankGap >= 0)) return 16;
    }
  }
  return isHoldableFileSet(files, FILE_SET_A_C, FILE_SET_F_H) ? 4 : 16;
}

int scaleQueenPawnVsQueen(const Position& position, Color side) {
  const Square pawn = highestSquare(pawnsOf(position, side));
  const Square king = defendingKing(position, side);
  // Equal distance also halves: the attacking king must be strictly nearer to keep the full value.
  // The divisor matters only while the defender is off the path, giving 8 for 16 or 2 for 4.
  const int divisor = kingDistance[king][pawn] > kingDistance[position.kingSquare[side]][pawn] ? 1 : 2;
  const bool blocked = isKingOnPawnPath(king, pawn, side);
  if (relativeRank(pawn, side) >= 6 || (fileOf(pawn) >= 2 && fileOf(pawn) <= 5)) return blocked ? 4 : 16 / divisor;
  return blocked ? 1 : 4 / divisor;
}

int scaleQueenTwoPawnsVsQueen(const Position& position, Color side) {
  const Square king = defendingKing(position, side);
  uint32_t files = 0;
  Bitboard pawns = pawnsOf(position, side);
  Square pawn;
  while ((pawn = popHighestSquare(&pawns)) >= 0) {
    // Unlike the rook rule, this makes no allowance for a king that is merely near the pawn.
    if (!isKingOnPawnPath(king, pawn, side)) return 16;
    files |= fileBit(fileOf(pawn));
  }
  return isHoldableFileSet(files, FILE_SET_A_B, FILE_SET_G_H) ? 4 : 16;
}

int getEndgameScaleFactor(const Position& position, int ruleId, Color side) {
  switch (ruleId) {
    case SCALE_PAWNS_ONLY: return scalePawnsOnly(position, side);
    case SCALE_TWO_KNIGHTS_VS_PAWNS: return scaleTwoKnightsVsPawns(position, side);
    case SCALE_BISHOP_AND_PAWNS: return scaleBishopAndPawns(position, side);
    case SCALE_ROOK_PAWN_VS_ROOK: return scaleRookPawnVsRook(position, side);
    case SCALE_ROOK_TWO_PAWNS_VS_ROOK: return scaleRookTwoPawnsVsRook(position, side);
    case SCALE_QUEEN_PAWN_VS_QUEEN: return scaleQueenPawnVsQueen(position, side);
    case SCALE_QUEEN_TWO_PAWNS_VS_QUEEN: return scaleQueenTwoPawnsVsQueen(position, side);
    default: return 16;  // SCALE_ROOK_PAWN_VS_BISHOP and unknown ids
  }
}

int evaluateWeakKingPlacement(const Position& position, Color weakSide) {
  const Color strong = otherColor(weakSide);
  const Square king = position.kingSquare[weakSide], otherKing = position.kingSquare[strong];
  int value = weakKingSquareValue[king];
  const Bitboard bishops = position.piecesOfType[BISHOP | strong];
  const bool hasMajor = position.piecesOfType[ROOK | strong] | position.piecesOfType[QUEEN | strong];
  // With bishops on both colours neither line below applies and the general value stays.
  if (!hasMajor && bishops) {
    if (!(bishops & lightSquares)) value = weakKingDarkCornerValue[king];
    if (!(bishops & darkSquares)) value = weakKingLightCornerValue[king];
  }
  // Kings are at most 7 apart, so 35 - 5 * distance never drops below 0. A weak king on h8 with
  // general value 9 and the other king two steps away gives 135 - 10 + 35 = 160.
  return 15 * value - 5 * kingDistance[king][otherKing] + 35;
}

}  // namespace varnholt::evaluation
