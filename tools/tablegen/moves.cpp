/*
 * Answers the questions about a single position that the move walks and the solver build on: which
 * squares are occupied or attacked, whether an en-passant capture is open, and whether the
 * position can count at all. The squares come from the board and the kinds and colours from the
 * material, joined by the man's number. isValidBoard combines the other functions.
 */
#include "tools/tablegen/moves.h"

namespace varnholt::tablegen {

Bitboard occupancyOf(const Material& material, const Board& board) {
  Bitboard all = 0;
  for (int man = 0; man < material.count; ++man) all |= board::setMask[board.square[man]];
  return all;
}

Bitboard attacksOf(PieceCode kind, Color color, int square, Bitboard occupancy) {
  switch (kind) {
    case KING: return board::getKingAttacks(square);
    case KNIGHT: return board::getKnightAttacks(square);
    case BISHOP: return board::getBishopAttacks(square, occupancy);
    case ROOK: return board::getRookAttacks(square, occupancy);
    case QUEEN: return board::getQueenAttacks(square, occupancy);
    // Pawns get their capture squares only; pushes are handled in the move walks.
    default: return board::pieceAttacks[PAWN | color][square];
  }
}

// The occupancy is a parameter, so a caller can ask about the position after a move. skippedMan
// leaves out a man just captured, whose square is still in the board.
bool isAttacked(const Material& material, const Board& board, int square, Color by, int skippedMan,
                Bitboard occupancy) {
  for (int man = 0; man < material.count; ++man) {
    const Man& piece = material.men[man];
    if (piece.color != by || man == skippedMan) continue;
    if (board::testBit(attacksOf(piece.kind, by, board.square[man], occupancy), square)) return true;
  }
  return false;
}

int enPassantVictim(const Material& material, const Board& board) {
  const Color us = board.toMove, them = otherColor(us);
  const Bitboard occupancy = occupancyOf(material, board);
  for (int victim = 0; victim < material.count; ++victim) {
    if (material.men[victim].kind != PAWN || material.men[victim].color != them) continue;
    const int square = board.square[victim], step = pawnStep(them);
    if (rankOf(square) != (them == WHITE ? 3 : 4)) continue;
    // The double step is inferred from the squares, not from board.enPassant. A white pawn on 28
    // passed 20 and came from 12, and both must be empty now.
    const int passed = square - step, origin = square - 2 * step;
    if (board::testBit(occupancy, passed) || board::testBit(occupancy, origin)) continue;
    for (int man = 0; man < material.count; ++man)
      if (material.men[man].kind == PAWN && material.men[man].color == us &&
          board::testBit(board::pieceAttacks[PAWN | us][board.square[man]], passed))
        return victim;
  }
  return -1;
}

bool isValidBoard(const Material& material, const Board& board) {
  const Bitboard occupancy = occupancyOf(material, board);
  // Men on the same square share one bit, so a count below the number of men reveals the clash.
  if (board::countBits(occupancy) != material.count) return false;
  for (int man = 0; man < material.count; ++man)
    if (material.men[man].kind == PAWN && (rankOf(board.square[man]) == 0 || rankOf(board.square[man]) == 7))
      return false;
  if (board::kingDistance[board.square[WHITE]][board.square[BLACK]] <= 1) return false;
  const Color them = otherColor(board.toMove);
  if (isAttacked(material, board, board.square[them], board.toMove, -1, occupancy)) return false;
  // A flag without an open capture is refused, since it would describe the unflagged position a
  // second time.
  return board.enPassant == 0 || enPassantVictim(material, board) >= 0;
}

}  // namespace varnholt::tablegen
