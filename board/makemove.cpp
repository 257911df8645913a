#include "board/makemove.h"

#include "board/move.h"

namespace varnholt::board {

void addPieceSquareDelta(PackedScore delta, Position& position, Color color) {
  if (color == WHITE)
    position.pieceSquareBalance += delta;
  else
    position.pieceSquareBalance -= delta;
}

int makeMove(SearchContext& context, Move move) {
  const Position& position = context.position;
  PlyRecord& record = context.plyRecords[context.ply];
  record.pawnHashValueBefore = position.pawnHashValue;
  record.enPassantSquareBefore = position.enPassantSquare;
  if (!isNullMove(move)) {
    record.kingSquareBefore = position.kingSquare[position.activeColor];
    record.castlingRightsBefore = position.castlingRights;
    record.halfMoveClockBefore = position.halfMoveClock;
    record.allPiecesBefore = position.allPieces;
    record.whitePiecesBefore = position.piecesOfColor[WHITE];
    record.blackPiecesBefore = position.piecesOfColor[BLACK];
  }
  return makeMoveBySide(context, move);
}

}  // namespace varnholt::board
