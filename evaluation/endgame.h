// Endgame knowledge read at evaluation time: the special scale rules of the material
// table (factors 0..16 that can only lower a side's winning chance) and the bonus for
// driving a lone, weaker king to the edge and the right corner. Pure reads of the
// evaluation tables; no state of its own.
#pragma once

#include "board/position.h"
#include "board/types.h"
#include "evaluation/evaluation.h"

namespace varnholt::evaluation {

// The factor of ScaleRule ruleId for side, the colour ahead; 16 for any other id.
int getEndgameScaleFactor(const Position& position, int ruleId, Color side);

// The rules behind it (SCALE_ROOK_PAWN_VS_BISHOP has no position test: its factor is 16).
int scalePawnsOnly(const Position& position, Color side);
int scaleTwoKnightsVsPawns(const Position& position, Color side);
int scaleBishopAndPawns(const Position& position, Color side);
int scaleRookPawnVsRook(const Position& position, Color side);
int scaleRookTwoPawnsVsRook(const Position& position, Color side);
int scaleQueenPawnVsQueen(const Position& position, Color side);
int scaleQueenTwoPawnsVsQueen(const Position& position, Color side);

// The side's pawns, less those on the file of the corner its bishop cannot reach when
// the defending king holds that corner.
Bitboard getRookPawnSquares(const Position& position, Color side);
// One bishop each, on squares of different colours.
bool hasOppositeBishops(const Position& position);
// The king stands in the pawn's front area (its file and the neighbouring ones, from
// its rank towards promotion).
bool isKingOnPawnPath(Square kingSquare, Square pawnSquare, Color pawnColour);

// No pawns on the board, side has at most one man besides its king, and the other
// colour has more phase weight.
inline bool isWeakerPawnlessSide(const Position& position, Color side) {
  if (position.numberOfPawns[WHITE] + position.numberOfPawns[BLACK] != 0) return false;
  if (position.numberOfPieces[side] - position.numberOfPawns[side] > 2) return false;
  return getPhaseWeight(position, otherColor(side)) > getPhaseWeight(position, side);
}
// The bonus, for the other colour, of the weak king's placement (both halves).
int evaluateWeakKingPlacement(const Position& position, Color weakSide);

}  // namespace varnholt::evaluation
