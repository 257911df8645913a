// The evaluation's square tables and masks: pawn spans, king zones, the lone-king
// placement values and the square weights (the piece interaction tables are constants
// in interactions.h). Written only by initEvaluationModule (through the builders below,
// in its order) and read-only afterwards, so any search thread may read them.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace varnholt::evaluation {

// File sets, bit n = file n, that the endgame scale rules compare with. {a, c} and
// {f, h} leave out the file between them: that is the rule, not a range.
constexpr uint32_t fileBit(int file) { return 1u << file; }
constexpr uint32_t FILE_SET_A_C = fileBit(0) | fileBit(2);
constexpr uint32_t FILE_SET_F_H = fileBit(5) | fileBit(7);
constexpr uint32_t FILE_SET_A_B = fileBit(0) | fileBit(1);
constexpr uint32_t FILE_SET_G_H = fileBit(6) | fileBit(7);

// Written only by initEvaluationModule.
extern Bitboard centreFilesDE;
extern Bitboard whiteHalf;
extern Bitboard blackHalf;
extern Bitboard castledKingSquares[2];
extern Bitboard pawnFrontArea[2][64];       // the pawn's and neighbouring files, from its rank onwards
extern Bitboard supportSquares[2][64];      // neighbouring files, same rank or behind
extern Bitboard sentrySquares[2][64];       // neighbouring files, ahead
extern Bitboard frontFileSquares[2][64];    // own file, ahead
extern Bitboard passerRuleSquare[2][64];    // the square of the pawn
extern Bitboard rankNeighbours[64];
extern Bitboard adjacentFiles[64];
extern Bitboard trappedRookSquares[64];
extern int centreDistance[64];
extern int weakKingSquareValue[64];
extern int weakKingDarkCornerValue[64];
extern int weakKingLightCornerValue[64];
extern Bitboard holeZone[2];
extern Bitboard spaceZone[2];
extern Bitboard twoKnightsPawnMask[2];
extern Bitboard filesABGHMask;
extern int pawnSquareWeight[64];
extern int kingSquareDanger[64];

// The builders, in the order initEvaluationModule runs them.
void buildEvaluationMasks();        // centre files, halves, castled king squares
void buildEvaluationSquareTables(); // the per-square tables above
void buildZoneMasks();              // hole and space zones
void buildEndgameMasks();           // the masks the scale rules read
void buildSquareWeightTables();     // pawnSquareWeight and kingSquareDanger

}  // namespace varnholt::evaluation
