// The index functions of the endgame tables: one rule, driven by a table's name, turns
// the squares of the men into the entry index of either side-to-move table. Each table
// side gets a prepared plan; initIndexFunctions builds the enumeration tables and every
// catalogue plan once, at the first registration. Plans are read-only afterwards.
#pragma once

#include <cstdint>

#include "tables/indextables.h"
#include "tables/registry.h"

namespace varnholt::tables {

// A table side's men: slots 0-2 pawns, 3-5 knights, 6-8 bishops, 9-11 rooks, 12-14
// queens, 15 the king; the squares of one kind in any order.
constexpr int TB_PAWN_SLOT = 0;
constexpr int TB_KNIGHT_SLOT = 3;
constexpr int TB_BISHOP_SLOT = 6;
constexpr int TB_ROOK_SLOT = 9;
constexpr int TB_QUEEN_SLOT = 12;
constexpr int TB_KING_SLOT = 15;
constexpr int TB_SQUARE_LIST_SIZE = 16;
constexpr int TB_MEN_PER_KIND = 3;  // the slots of a kind: a table with more has no list
using TbSquareList = int32_t[TB_SQUARE_LIST_SIZE];

constexpr int32_t TB_NO_EN_PASSANT = 127;
constexpr int EN_PASSANT_CAPTURE_CODES = 14;

// One mixed-radix digit: a group of like men (sorted in the frame) and the men already
// placed below them. The ordinal of a man is its square less ordinalBase less the placed
// squares beneath it; in the en-passant tail the passed square and the pawn's origin
// count as placed too.
struct TbIndexDigit {
  uint8_t firstMan;
  uint8_t count;
  uint8_t ordinalBase;  // 8 for pawns, else 0
  uint8_t kingsPlaced;  // both kings count as placed
  uint8_t placedMen;    // bit i: man i counts as placed
  uint64_t radix;
};

// Everything one table side's index needs. The men are gathered into one array: the
// mover's men in class order, then the opponent's groups in name order.
struct TbIndexPlan {
  uint8_t defined;
  uint8_t hasPawns;
  uint8_t moverList;     // which argument holds the mover's men (0 = side0)
  uint8_t invertFlip;    // XORed into invert (a symmetric table's side 1 with pawns)
  uint8_t moverPawnsUp;  // the mover's pawns move towards rank 8 in the frame
  uint8_t mirroredBlock; // the block's routine flips ranks
  uint8_t menCount;
  uint8_t manFromOpponent[MAX_REGISTRY_MEN];
  uint8_t manSlot[MAX_REGISTRY_MEN];
  uint8_t groupCount;
  uint8_t groupFirstMan[MAX_REGISTRY_MEN];
  uint8_t groupSize[MAX_REGISTRY_MEN];
  // The block: an enumeration kind over men blockFirstMan.., or (no kind) the pawnless
  // king-pair number.
  const TbEnumerationKind* blockKind;
  uint8_t blockFirstMan;
  uint8_t digitCount;
  TbIndexDigit digits[MAX_REGISTRY_MEN];
  uint64_t normalSpan;
  // Positions with an en-passant capture follow the normal part.
  uint8_t enPassant;
  const TbEnumerationKind* enPassantKind;  // the mover's pieces; none: pawnKingPairs
  uint8_t moverPawnFirst;
  uint8_t moverPawnCount;
  uint8_t opponentPawnFirst;
  uint8_t opponentPawnCount;
  uint8_t enPassantDigitCount;
  TbIndexDigit enPassantDigits[MAX_REGISTRY_MEN];  // the opponent's piece groups
  uint64_t opponentOtherPawnRadix;
  uint64_t moverOtherPawnRadix;
  uint64_t enPassantTailRadix;
  uint64_t enPassantSpan;
};

// Prepares the plan of one side to move of the table with this name; a symmetric table
// with pawns serves side 1 through side 0's rule with the lists swapped. Returns false
// for a name that holds no men or more than the plan can take.
bool buildIndexPlan(const char* name, int side, bool symmetric, TbIndexPlan& plan);

// Builds the enumeration tables and every catalogue table's two plans the first time;
// later calls do nothing.
void initIndexFunctions();

// The entry index of a position: side0 and side1 hold the men of the table's sides,
// epSquare is the board's en-passant square or TB_NO_EN_PASSANT, invert is 1 when side
// 0 is Black. Inputs outside the probe's guarantees give an index without meaning.
uint64_t tableIndex(const TbIndexPlan& plan, const int32_t side0[], const int32_t side1[], int32_t epSquare,
                    int32_t invert);

// Every index the plan can give lies below this.
inline uint64_t tableIndexRange(const TbIndexPlan& plan) { return plan.normalSpan + plan.enPassantSpan; }

}  // namespace varnholt::tables
