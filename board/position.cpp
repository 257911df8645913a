/*
 * Fills the module's lookup tables at start-up and rebuilds the derived part of a Position from
 * its board array. initPositionModule has to run first, because the rebuild adds up
 * phaseMaterialWeight, which is all zero until then. derivePositionState repairs the castling
 * rights and en-passant square, then gathers sets, counts, scores and keys in one pass over the
 * squares. findStaleDerivedField repeats that work on a copy and compares, while
 * isSearchablePosition judges by the derived sets, which must therefore be current when it is
 * called.
 */
#include "board/position.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/fen.h"
#include "board/zobrist.h"
#include "evaluation/material.h"
#include "evaluation/psqt.h"
#include "protocol/parameters.h"

namespace varnholt::board {

uint8_t castlingRightsMask[64];
int castlingRookOrigin[64];
int pieceValue[16];
int phaseMaterialWeight[16];
int gamePhaseTable[GAME_PHASE_TABLE_SIZE];

namespace {

void buildCastlingTables() {
  for (Square square = 0; square < 64; ++square) {
    castlingRightsMask[square] = 15;
    castlingRookOrigin[square] = 0;
  }
  // A mask keeps the rights that do not depend on its square. A1 has 13, binary 1101, which drops
  // only White's queenside bit 2; E1 has 12, which drops both White bits.
  castlingRightsMask[A1] = 13;
  castlingRightsMask[E1] = 12;
  castlingRightsMask[H1] = 14;
  castlingRightsMask[A8] = 7;
  castlingRightsMask[E8] = 3;
  castlingRightsMask[H8] = 11;
  // Indexed by the square the king castles to. A1 is 0, the same as the filler, so the table alone
  // cannot tell c1 from a square without castling.
  castlingRookOrigin[C1] = A1;
  castlingRookOrigin[G1] = H1;
  castlingRookOrigin[C8] = A8;
  castlingRookOrigin[G8] = H8;
}

void buildPieceValues() {
  // The values are copied, so a later change of the parameters reaches pieceValue only when this
  // runs again.
  const EvaluationParameters& values = protocol::evaluationParameters;
  int kindValue[16] = {};
  kindValue[KING] = MATE_VALUE;
  kindValue[PAWN] = std::max(protocol::PAWN_VALUE_OPENING, protocol::PAWN_VALUE_ENDGAME);  // not the pawn options
  kindValue[QUEEN] = std::max(values.queenOpening, values.queenEndgame);
  kindValue[ROOK] = std::max(values.rookOpening, values.rookEndgame);
  kindValue[BISHOP] = std::max(values.bishopOpening, values.bishopEndgame);
  kindValue[KNIGHT] = std::max(values.knightOpening, values.knightEndgame);
  for (PieceCode piece = 0; piece < 16; ++piece) pieceValue[piece] = piece < 4 ? 0 : kindValue[kindOf(piece)];
}

void buildMaterialTables() {
  for (PieceCode piece = 0; piece < 16; ++piece) phaseMaterialWeight[piece] = 0;
  for (Color color = 0; color < 2; ++color) {
    phaseMaterialWeight[KNIGHT | color] = 1;
    phaseMaterialWeight[BISHOP | color] = 1;
    phaseMaterialWeight[ROOK | color] = 2;
    phaseMaterialWeight[QUEEN | color] = 4;
  }
  // The weights of a full set add up to 24, which gives phase 0; promotions beyond that are
  // clamped to 0 as well. Adding 12, half the divisor, rounds to nearest: 23 gives (256 + 12) / 24
  // = 11.
  for (int material = 0; material < GAME_PHASE_TABLE_SIZE; ++material)
    gamePhaseTable[material] = (std::max(0, 24 - material) * 256 + 12) / 24;
}

// Removes the rights whose king or rook has left its home square.
void repairCastlingRights(Position& position) {
  const int32_t* board = position.board;
  int rights = position.castlingRights;
  // A king away from home costs its colour both rights, a missing rook only the right on its own
  // side. Rights are only ever removed here, never added.
  bool whiteKingHome = board[E1] == WHITE_KING, blackKingHome = board[E8] == BLACK_KING;
  if (!whiteKingHome || board[H1] != WHITE_ROOK) rights &= ~CASTLE_WHITE_KINGSIDE;
  if (!whiteKingHome || board[A1] != WHITE_ROOK) rights &= ~CASTLE_WHITE_QUEENSIDE;
  if (!blackKingHome || board[H8] != BLACK_ROOK) rights &= ~CASTLE_BLACK_KINGSIDE;
  if (!blackKingHome || board[A8] != BLACK_ROOK) rights &= ~CASTLE_BLACK_QUEENSIDE;
  position.castlingRights = static_cast<uint8_t>(rights);
}

// Keeps the en-passant square only behind a pawn that can just have made its double
// step: the pawn in front of it, the square itself and the pawn's origin empty. An
// occupied square would let the capture take two men.
void repairEnPassantSquare(Position& position) {
  Square square = position.enPassantSquare;
  if (square == NO_SQUARE) return;
  const int32_t* board = position.board;
  bool valid;
  // With White to move, e6 (44) needs a black pawn on e5 (36) and e7 (52) empty. The rank test
  // comes first and also keeps the board indexes in range, whatever number the field held. Whether
  // a pawn stands ready to capture is not asked.
  if (position.activeColor == WHITE)
    valid = rankOf(square) == 5 && board[square - 8] == BLACK_PAWN && board[square] == NO_PIECE &&
            board[square + 8] == NO_PIECE;
  else
    valid = rankOf(square) == 2 && board[square + 8] == WHITE_PAWN && board[square] == NO_PIECE &&
            board[square - 8] == NO_PIECE;
  if (!valid) position.enPassantSquare = NO_SQUARE;
}

}  // namespace

int initPositionModule() {
  buildCastlingTables();
  buildPieceValues();
  buildMaterialTables();
  evaluation::initMaterialClassTable();
  return 0;
}

void clearPosition(Position& position) {
  position = Position{};
  position.activeColor = WHITE;
  position.castlingRights = 0;
  // Must be set explicitly: the zero left by the reset would mean a1.
  position.enPassantSquare = NO_SQUARE;
  position.halfMoveClock = 0;
  position.moveNumber = 1;
}

void derivePositionState(Position& position) {
  position.allPieces = 0;
  position.piecesOfColor[WHITE] = position.piecesOfColor[BLACK] = 0;
  for (Bitboard& set : position.piecesOfType) set = 0;
  position.pieceSquareBalance = PackedScore();
  position.materialSignature = 0;
  position.phaseMaterial = 0;
  // Not reset like the other fields, because the loop below writes a king square only when it
  // meets a king. The range check keeps the entry usable as an index.
  for (int32_t& square : position.kingSquare)
    if (square < 0 || square > 63) square = A1;

  // Both repairs must come before the keys are built, since the hash takes in the rights and the
  // en-passant square.
  repairCastlingRights(position);
  repairEnPassantSquare(position);

  uint64_t key = 0, pawnKey = 0;
  for (Square square = 0; square < 64; ++square) {
    PieceCode piece = position.board[square];
    if (piece == NO_PIECE) continue;
    Color color = colorOf(piece);
    position.allPieces |= setMask[square];
    position.piecesOfColor[color] |= setMask[square];
    position.piecesOfType[piece] |= setMask[square];
    if (kindOf(piece) == KING) position.kingSquare[color] = square;
    if (color == WHITE)
      position.pieceSquareBalance += evaluation::pieceSquareTable[piece][square];
    else
      position.pieceSquareBalance -= evaluation::pieceSquareTable[piece][square];
    // Kings and pawns add 0. The starting position gives 0x22212221: for each side one queen, then
    // two rooks, two knights and two bishops, four bits each.
    position.materialSignature += materialSignatureIncrement[piece];
    position.phaseMaterial += phaseMaterialWeight[piece];
    key ^= zobristKeys[piece][square];
    if (kindOf(piece) == PAWN) pawnKey ^= zobristKeys[piece][square];
  }
  for (Color color = 0; color < 2; ++color) {
    position.numberOfPieces[color] = countBits(position.piecesOfColor[color]);
    position.numberOfPawns[color] = countBits(position.piecesOfType[PAWN | color]);
  }

  if (position.activeColor == BLACK) key = ~key;
  // Rights use columns 0..15 of row 0, and a repaired en-passant square lies in 16..23 or 40..47,
  // so the two never share a key. The pawn key takes in neither of them, nor the side to move.
  key ^= zobristKeys[0][position.castlingRights];
  if (position.enPassantSquare != NO_SQUARE) key ^= zobristKeys[0][position.enPassantSquare];
  position.hashValue = key;
  position.pawnHashValue = pawnKey;

  uint32_t signature = position.materialSignature;
  int queens = static_cast<int>(signature & 15) + static_cast<int>((signature >> 16) & 15);
  int rooks = static_cast<int>((signature >> 4) & 15) + static_cast<int>((signature >> 20) & 15);
  // With one king a side, d is 23 minus phaseMaterial, as a queen counts 1 + 3 and a rook 1 + 1.
  // The starting position gives 25 - 32 + 16 - 6 - 4 = -1, so e and the phase are 0.
  int d = 25 - (position.numberOfPieces[WHITE] + position.numberOfPieces[BLACK]) +
          (position.numberOfPawns[WHITE] + position.numberOfPawns[BLACK]) - 3 * queens - rooks;
  int e = d < -1 ? 0 : d + 1;
  position.gamePhase = (e * 256 + 12) / 24;
}

const char* findStaleDerivedField(const Position& position) {
  // Deriving on a copy leaves the caller's position untouched, repairs included. The copy also
  // carries over the king squares, so a colour without a king does not count as stale.
  Position fresh = position;
  derivePositionState(fresh);
  const Position& p = position;
  // Make and unmake read the phase from the table, which equals the derivation's
  // formula only with one king a side; without, either value is current.
  const bool oneKingEach =
      countBits(fresh.piecesOfType[WHITE_KING]) == 1 && countBits(fresh.piecesOfType[BLACK_KING]) == 1;
  // Two white kings and one black king alone give 245 by the formula but 256 from the table.
  const bool phaseCurrent =
      fresh.gamePhase == p.gamePhase || (!oneKingEach && p.gamePhase == gamePhaseTable[fresh.phaseMaterial]);
  // The order decides which name is reported. The rights and en-passant square come ahead of
  // hashValue because a difference in them usually changes the hash too.
  const struct {
    const char* name;
    bool same;
  } fields[] = {
      {"castlingRights", fresh.castlingRights == p.castlingRights},
      {"enPassantSquare", fresh.enPassantSquare == p.enPassantSquare},
      {"allPieces", fresh.allPieces == p.allPieces},
      {"piecesOfColor", std::equal(std::begin(fresh.piecesOfColor), std::end(fresh.piecesOfColor), p.piecesOfColor)},
      {"piecesOfType", std::equal(std::begin(fresh.piecesOfType), std::end(fresh.piecesOfType), p.piecesOfType)},
      {"kingSquare", std::equal(std::begin(fresh.kingSquare), std::end(fresh.kingSquare), p.kingSquare)},
      {"numberOfPieces",
       std::equal(std::begin(fresh.numberOfPieces), std::end(fresh.numberOfPieces), p.numberOfPieces)},
      {"numberOfPawns", std::equal(std::begin(fresh.numberOfPawns), std::end(fresh.numberOfPawns), p.numberOfPawns)},
      {"materialSignature", fresh.materialSignature == p.materialSignature},
      {"phaseMaterial", fresh.phaseMaterial == p.phaseMaterial},
      {"gamePhase", phaseCurrent},
      {"pieceSquareBalance", fresh.pieceSquareBalance == p.pieceSquareBalance},
      {"hashValue", fresh.hashValue == p.hashValue},
      {"pawnHashValue", fresh.pawnHashValue == p.pawnHashValue},
  };
  for (const auto& field : fields)
    if (!field.same) return field.name;
  return nullptr;
}

void requireFreshDerivedState(const Position& position, const char* file, int line) {
  const char* stale = findStaleDerivedField(position);
  if (stale == nullptr) return;
  char fen[FEN_MAX_LENGTH + 1];
  // Writes the position as it was passed in, not the repaired copy.
  writeFen(position, fen);
  std::fprintf(stderr, "%s:%d: %s differs from the board of %s\n", file, line, stale, fen);
  std::abort();
}

int isSearchablePosition(const Position& position) {
  for (Color color = 0; color < 2; ++color) {
    if (countBits(position.piecesOfType[KING | color]) != 1) return 0;
    // With a king among at most 16 men, no other kind can exceed 15, so the 4-bit counts in
    // materialSignature cannot spill into their neighbours.
    if (position.numberOfPieces[color] > 16 || position.numberOfPawns[color] > 8) return 0;
  }
  Bitboard pawns = position.piecesOfType[WHITE_PAWN] | position.piecesOfType[BLACK_PAWN];
  if (pawns & (rankMask[0] | rankMask[7])) return 0;
  return isOpponentKingSafe(position);
}

// A bare king gives 1, so a side has a piece besides its king only when the result is above 1.
int getNonPawnCount(const Position& position, Color color) {
  return position.numberOfPieces[color] - position.numberOfPawns[color];
}

int hasMajorPiece(const Position& position, Color color) {
  // The comparison is needed: a rook on h8 sets bit 63, which a plain conversion to int would
  // lose.
  return (position.piecesOfType[ROOK | color] | position.piecesOfType[QUEEN | color]) != 0 ? 1 : 0;
}

}  // namespace varnholt::board
