/*
 * Holds the board geometry tables and fills them in two stages. initGeometryTables must run first,
 * because the attack rows and rays built by initBitboardModule use the distance tables to notice
 * steps that wrap round the board edge. Within the second stage the single-square masks come
 * first, and the rays follow the attack rows they walk along. The ByTable functions at the end
 * scan and count a 64-bit set in 16-bit chunks through the small bit tables.
 */
#include "board/bitboard.h"

#include <algorithm>
#include <cstdlib>

namespace varnholt::board {

int fileDistance[64][64];
int rankDistance[64][64];
int kingDistance[64][64];
int taxicabDistance[64][64];
int castlingRightsOfColor[2];
int historyPieceOffset[16];

Bitboard setMask[64];
Bitboard clearMask[64];
int8_t highestBitTable[65536];
int8_t lowestBitTable[65536];
uint8_t bitCountTable[65536];
Bitboard darkSquares;
Bitboard lightSquares;
Bitboard notFileAMask;
Bitboard notFileHMask;
Bitboard borderMask;
Bitboard seventhRankMask[2];
Bitboard fileSpanMask[8][8];
// Pawn rows are indexed by the coloured piece code, those of the other men by the kind alone. Rows
// of other codes stay empty.
Bitboard pieceAttacks[16][64];
Bitboard squaresBetween[64][64];
// The squares beyond the first index as seen from the second, so the order of the indexes matters.
Bitboard squaresBehind[64][64];
Bitboard castlingTargets[2][16][256];
Bitboard filesLeftOf[64];
Bitboard filesRightOf[64];
Bitboard ranksBehind[2][64];
Bitboard ranksAhead[2][64];
SquareList squareLists[4][65536];

namespace {

// A plain flag without a lock: the build has to finish before other threads use the tables.
bool bitboardModuleBuilt = false;

void buildBitTables() {
  // Zero has no bit to report; the ByTable pops pass this -1 on as their empty-set answer.
  highestBitTable[0] = -1;
  lowestBitTable[0] = -1;
  bitCountTable[0] = 0;
  for (int value = 1; value < 65536; ++value) {
    int highest = 15;
    while (!(value & (1 << highest))) --highest;
    int lowest = 0;
    while (!(value & (1 << lowest))) ++lowest;
    highestBitTable[value] = static_cast<int8_t>(highest);
    lowestBitTable[value] = static_cast<int8_t>(lowest);
    // Needs the entry of the halved value, hence the ascending loop: 13 (binary 1101) takes the 2
    // of entry 6 and adds 1.
    bitCountTable[value] = static_cast<uint8_t>(bitCountTable[value >> 1] + (value & 1));
  }
}

void buildMasks() {
  darkSquares = lightSquares = 0;
  for (int square = 0; square < 64; ++square) {
    if ((fileOf(square) + rankOf(square)) % 2 == 0)
      darkSquares |= setMask[square];
    else
      lightSquares |= setMask[square];
  }
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b) {
      fileSpanMask[a][b] = 0;
      for (int file = std::min(a, b); file <= std::max(a, b); ++file) fileSpanMask[a][b] |= fileMask[file];
    }
  seventhRankMask[WHITE] = rankMask[6];
  seventhRankMask[BLACK] = rankMask[1];
  notFileAMask = ~fileMask[0];
  notFileHMask = ~fileMask[7];
  borderMask = rankMask[0] | rankMask[7] | fileMask[0] | fileMask[7];
}

void addTarget(int piece, Square from, int target) { pieceAttacks[piece][from] |= setMask[target]; }

void buildPieceAttacks() {
  for (int piece = 0; piece < 16; ++piece)
    for (int square = 0; square < 64; ++square) pieceAttacks[piece][square] = 0;
  const int kingSteps[8] = {1, -1, 7, -7, 8, -8, 9, -9};
  const int knightSteps[8] = {6, -6, 10, -10, 15, -15, 17, -17};
  for (int square = 0; square < 64; ++square) {
    for (int step : kingSteps) {
      int target = square + step;
      // The distance test drops steps that wrap: h1 (7) plus 1 is a2 (8), seven files away.
      if (target >= 0 && target <= 63 && kingDistance[square][target] == 1) addTarget(KING, square, target);
    }
    for (int step : {1, -1, 8, -8}) {
      for (int target = square + step; target >= 0 && target <= 63; target += step) {
        if ((step == 1 || step == -1) && rankOf(target) != rankOf(square)) break;
        addTarget(ROOK, square, target);
      }
    }
    for (int step : {7, -7, 9, -9}) {
      int target = square;
      for (int n = 0; n < 7; ++n) {
        target += step;
        // On a true diagonal both distances from the start are equal. From h1 (7), step 9 lands on
        // a3 (16), with distances 7 and 2, and the ray stops.
        if (target < 0 || target > 63 || fileDistance[square][target] != rankDistance[square][target]) break;
        addTarget(BISHOP, square, target);
      }
    }
    pieceAttacks[QUEEN][square] = pieceAttacks[ROOK][square] | pieceAttacks[BISHOP][square];
    for (int step : knightSteps) {
      int target = square + step;
      if (target >= 0 && target <= 63 && kingDistance[square][target] <= 2) addTarget(KNIGHT, square, target);
    }
    int file = fileOf(square);
    // Rows are filled for the back ranks too, although no pawn stands there: getAttackers looks up
    // the opposite colour's row from the attacked square to find pawns.
    if (file != 0 && square + 7 <= 63) addTarget(WHITE_PAWN, square, square + 7);
    if (file != 7 && square + 9 <= 63) addTarget(WHITE_PAWN, square, square + 9);
    if (file != 7 && square - 7 >= 0) addTarget(BLACK_PAWN, square, square - 7);
    if (file != 0 && square - 9 >= 0) addTarget(BLACK_PAWN, square, square - 9);
  }
}

void buildRays() {
  for (int a = 0; a < 64; ++a)
    for (int b = 0; b < 64; ++b) squaresBehind[a][b] = squaresBetween[a][b] = 0;
  for (int origin = 0; origin < 64; ++origin) {
    Bitboard line = pieceAttacks[QUEEN][origin];
    while (line) {
      int target = popHighestSquare(&line);
      // The division is exact because both squares share a line: a1 to d4 is 27 / 3 = 9. Then b2
      // and c3 are between, and e5 to h8 behind. Pairs on no common line keep the zeros set above.
      int step = (target - origin) / kingDistance[origin][target];
      Bitboard behind = 0;
      for (int previous = target, square = target + step;
           square >= 0 && square <= 63 && kingDistance[previous][square] == 1; previous = square, square += step)
        behind |= setMask[square];
      squaresBehind[target][origin] = behind;
      Bitboard between = 0;
      for (int square = origin + step; square != target; square += step) between |= setMask[square];
      squaresBetween[origin][target] = between;
    }
  }
}

void buildCastlingTargets() {
  for (int occupancy = 0; occupancy < 256; ++occupancy) {
    bool kingSide = (occupancy & ((1 << 5) | (1 << 6))) == 0;
    // The b-file square must be empty as well, although the king does not cross it; the rook does.
    bool queenSide = (occupancy & ((1 << 1) | (1 << 2) | (1 << 3))) == 0;
    for (int rights = 0; rights < 16; ++rights) {
      Bitboard white = 0, black = 0;
      if (kingSide && (rights & CASTLE_WHITE_KINGSIDE)) white |= setMask[G1];
      if (queenSide && (rights & CASTLE_WHITE_QUEENSIDE)) white |= setMask[C1];
      if (kingSide && (rights & CASTLE_BLACK_KINGSIDE)) black |= setMask[G8];
      if (queenSide && (rights & CASTLE_BLACK_QUEENSIDE)) black |= setMask[C8];
      castlingTargets[WHITE][rights][occupancy] = white;
      castlingTargets[BLACK][rights][occupancy] = black;
    }
  }
}

// The square's own file and rank belong to none of these masks. Black's ahead and behind are
// White's exchanged.
void buildSideMasks() {
  for (int square = 0; square < 64; ++square) {
    Bitboard left = 0, right = 0, lower = 0, higher = 0;
    for (int file = 0; file < 8; ++file) {
      if (file < fileOf(square)) left |= fileMask[file];
      if (file > fileOf(square)) right |= fileMask[file];
    }
    for (int rank = 0; rank < 8; ++rank) {
      if (rank < rankOf(square)) lower |= rankMask[rank];
      if (rank > rankOf(square)) higher |= rankMask[rank];
    }
    filesLeftOf[square] = left;
    filesRightOf[square] = right;
    ranksBehind[WHITE][square] = lower;
    ranksBehind[BLACK][square] = higher;
    ranksAhead[WHITE][square] = higher;
    ranksAhead[BLACK][square] = lower;
  }
}

// Lists hold board squares, not bit numbers within the chunk: chunk 2 with value 5 gives 34, then
// 32. A 16-bit value has at most 16 bits, so the array cannot overflow.
void buildSquareLists() {
  for (int chunk = 0; chunk < 4; ++chunk)
    for (int value = 0; value < 65536; ++value) {
      SquareList& list = squareLists[chunk][value];
      list.count = 0;
      Bitboard set = static_cast<Bitboard>(value) << (16 * chunk);
      int square;
      while ((square = popHighestSquare(&set)) >= 0) list.squares[list.count++] = static_cast<uint8_t>(square);
    }
}

}  // namespace

void initGeometryTables() {
  for (int a = 0; a < 64; ++a)
    for (int b = 0; b < 64; ++b) {
      fileDistance[a][b] = std::abs(fileOf(a) - fileOf(b));
      rankDistance[a][b] = std::abs(rankOf(a) - rankOf(b));
      kingDistance[a][b] = std::max(fileDistance[a][b], rankDistance[a][b]);
      taxicabDistance[a][b] = fileDistance[a][b] + rankDistance[a][b];
    }
  castlingRightsOfColor[WHITE] = CASTLE_WHITE_KINGSIDE | CASTLE_WHITE_QUEENSIDE;
  castlingRightsOfColor[BLACK] = CASTLE_BLACK_KINGSIDE | CASTLE_BLACK_QUEENSIDE;
  // Blocks of the history table: king, queen, rook, bishop, knight, pawn; White first.
  const int block[16] = {0, 0, 0, 0, 0, 6, 2, 8, 4, 10, 3, 9, 5, 11, 1, 7};
  // Each block spans 4096 entries, so code 5, in block 6, starts at 24576.
  for (int piece = 0; piece < 16; ++piece) historyPieceOffset[piece] = 4096 * block[piece];
}

int initBitboardModule() {
  if (bitboardModuleBuilt) return 0;
  bitboardModuleBuilt = true;
  for (int square = 0; square < 64; ++square) {
    // Filled before any builder runs, since they all set squares through setMask or pop them
    // through clearMask, except buildBitTables.
    setMask[square] = 1ull << square;
    clearMask[square] = ~setMask[square];
  }
  buildBitTables();
  buildMasks();
  buildPieceAttacks();
  buildRays();
  buildCastlingTargets();
  buildSideMasks();
  buildSquareLists();
  buildSliderTables();
  return 0;
}

// Picks the highest nonzero chunk, then looks up its top bit. For square 40 that is chunk 2
// holding 256, so bit 8 and 8 + 32 = 40. An empty set ends at chunk 0, returns -1 and is left
// unchanged.
int popHighestSquareByTable(Bitboard* set) {
  Bitboard value = *set;
  int chunk;
  if (value >> 32)
    chunk = (value >> 48) ? 3 : 2;
  else
    chunk = ((value >> 16) & 0xFFFF) ? 1 : 0;
  int bit = highestBitTable[(value >> (16 * chunk)) & 0xFFFF];
  if (bit < 0) return -1;
  int square = bit + 16 * chunk;
  *set &= clearMask[square];
  return square;
}

// The mirror search from the low end. An empty set falls through to chunk 3, whose zero entry
// gives -1.
int popLowestSquareByTable(Bitboard* set) {
  Bitboard value = *set;
  int chunk;
  if (value & 0xFFFFFFFFull)
    chunk = (value & 0xFFFF) ? 0 : 1;
  else
    chunk = ((value >> 32) & 0xFFFF) ? 2 : 3;
  int bit = lowestBitTable[(value >> (16 * chunk)) & 0xFFFF];
  if (bit < 0) return -1;
  int square = bit + 16 * chunk;
  *set &= clearMask[square];
  return square;
}

int countBitsByTable(Bitboard set) {
  // The top chunk needs no mask, as the shift by 48 leaves just 16 bits.
  return bitCountTable[set & 0xFFFF] + bitCountTable[(set >> 16) & 0xFFFF] + bitCountTable[(set >> 32) & 0xFFFF] +
         bitCountTable[set >> 48];
}

}  // namespace varnholt::board
