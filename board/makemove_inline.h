// The inline bodies of the hot make and unmake operations, so that the search's
// move loops compile them in place. Included by board/makemove.h only.
#pragma once

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/move.h"
#include "board/position.h"
#include "board/zobrist.h"
#include "evaluation/psqt.h"
#include "search/context.h"

namespace varnholt::board {

// The balance is White's sum minus Black's, so one delta in the mover's own view serves both
// colours: a gain of 30 moves it by +30 for White and by -30 for Black.
inline void addPieceSquareDelta(PackedScore delta, Position& position, Color color) {
  if (color == WHITE)
    position.pieceSquareBalance += delta;
  else
    position.pieceSquareBalance -= delta;
}

}  // namespace varnholt::board

namespace varnholt::board::detail {

// One body for both colours: Us is the side to move. The undo fields that do not depend
// on the move must already be saved in record. Works on a bare Position, so that a
// legality test can make a move on a copy without a search context.
template <Color Us>
inline int makeColorMove(Position& position, PlyRecord& record, Move move) {
  constexpr Color Them = otherColor(Us);
  // These three fields change with each move, so they are stored here and not in saveUndoRecord.
  // They come before the null-move return because a null move needs its key and move word for the
  // unmake.
  record.hashValueBefore = position.hashValue;
  record.move = move;
  record.pieceSquareBalanceBefore = position.pieceSquareBalance;

  // Complementing the key marks the change of side. The XOR updates below work equally well on the
  // complement, and two null moves in a row bring back the same key, apart from en passant.
  uint64_t key = ~position.hashValue;
  // Kept in a local because the field is cleared at once, while the pawn branch still has to
  // recognise an en passant capture.
  const Square enPassantBefore = position.enPassantSquare;
  if (enPassantBefore != NO_SQUARE) key ^= zobristKeys[0][enPassantBefore];
  position.enPassantSquare = NO_SQUARE;
  position.activeColor = Them;

  const Square from = getMoveFrom(move), to = getMoveTo(move);
  // A null move has now changed only the side, the en passant square and the key, and those are
  // all that unmakeMove restores for it.
  if (from == to) {
    position.hashValue = key;
    return 0;
  }

  const PieceCode captured = position.board[to];
  const PieceCode mover = position.board[from];
  record.capturedPiece = captured;

  position.piecesOfColor[Us] = (position.piecesOfColor[Us] & clearMask[from]) | setMask[to];
  // The mover's bit on the target is not set yet: a promotion may still change which type arrives
  // there.
  position.piecesOfType[mover] &= clearMask[from];
  key ^= zobristKeys[mover][from] ^ zobristKeys[mover][to];

  const int rightsBefore = position.castlingRights;
  // Both squares are masked, so rights can go when a man leaves a square and also when one is
  // captured on it.
  const int rights = rightsBefore & castlingRightsMask[from] & castlingRightsMask[to];
  if (rights != rightsBefore) {
    key ^= zobristKeys[0][rightsBefore] ^ zobristKeys[0][rights];
    position.castlingRights = static_cast<uint8_t>(rights);
  }

  // Captures and pawn moves set this back to zero below.
  ++position.halfMoveClock;
  position.board[to] = mover;
  position.board[from] = NO_PIECE;
  // The balance change in the mover's view; applied with the colour's sign at the end.
  PackedScore delta = evaluation::pieceSquareTable[mover][to] - evaluation::pieceSquareTable[mover][from];

  if (captured != NO_PIECE) {
    position.halfMoveClock = 0;
    position.piecesOfColor[Them] &= clearMask[to];
    position.piecesOfType[captured] &= clearMask[to];
    --position.numberOfPieces[Them];
    // Pawns are tracked by their count and the pawn key, other men by the material signature, so a
    // capture updates one side or the other.
    if (kindOf(captured) == PAWN) {
      --position.numberOfPawns[Them];
      position.pawnHashValue ^= zobristKeys[captured][to];
    } else {
      position.materialSignature -= materialSignatureIncrement[captured];
    }
    position.phaseMaterial -= phaseMaterialWeight[captured];
    position.gamePhase = gamePhaseTable[position.phaseMaterial];
    key ^= zobristKeys[captured][to];
    // Table values are in the view of the piece's owner, so removing an enemy man counts as a gain
    // for the mover.
    delta += evaluation::pieceSquareTable[captured][to];
  }

  // Even when this becomes 1 the move is carried out completely, so the caller can take it back
  // with the ordinary unmakeMove.
  int result = 0;
  if (kindOf(mover) == PAWN) {
    position.halfMoveClock = 0;
    position.pawnHashValue ^= zobristKeys[mover][from] ^ zobristKeys[mover][to];
    const int promotion = getMovePromotion(move);
    // Among pawn moves only the double step covers distance 2. The square passed over is the
    // midpoint: from 12 to 28 gives 20. It is recorded whether or not an enemy pawn can capture
    // there.
    if (kingDistance[from][to] == 2) {
      const Square passed = (from + to) / 2;
      position.enPassantSquare = passed;
      key ^= zobristKeys[0][passed];
    } else if (to == enPassantBefore) {
      // The victim stands on the mover's rank and the target's file: from 36 to 43 gives 36 - 4 +
      // 3 = 35. The target itself was empty, so the capture block above did not run and its
      // bookkeeping is done here.
      const Square victimSquare = from - fileOf(from) + fileOf(to);
      const PieceCode victim = position.board[victimSquare];
      record.secondarySquare = victimSquare;
      record.secondaryPiece = victim;
      position.piecesOfColor[Them] &= clearMask[victimSquare];
      position.piecesOfType[victim] &= clearMask[victimSquare];
      key ^= zobristKeys[victim][victimSquare];
      position.pawnHashValue ^= zobristKeys[victim][victimSquare];
      delta += evaluation::pieceSquareTable[victim][victimSquare];
      position.board[victimSquare] = NO_PIECE;
      --position.numberOfPieces[Them];
      --position.numberOfPawns[Them];
    } else if (promotion != 0) {
      // The move carries the White piece code; the colour bit turns it into the mover's.
      const PieceCode promoted = promotion | Us;
      // unmakeMove puts this pawn back over the promoted piece that it first moves to the origin.
      record.secondarySquare = from;
      record.secondaryPiece = mover;
      position.board[to] = promoted;
      --position.numberOfPawns[Us];
      position.materialSignature += materialSignatureIncrement[promoted];
      position.phaseMaterial += phaseMaterialWeight[promoted];
      position.gamePhase = gamePhaseTable[position.phaseMaterial];
      // The general code above treated the pawn as arriving on the target. The key, the pawn key
      // and the balance each take that pawn off again, and the first and last add the promoted
      // piece.
      key ^= zobristKeys[mover][to] ^ zobristKeys[promoted][to];
      position.pawnHashValue ^= zobristKeys[mover][to];
      delta += evaluation::pieceSquareTable[promoted][to] - evaluation::pieceSquareTable[mover][to];
    }
  } else if (kindOf(mover) == KING) {
    position.kingSquare[Us] = to;
    if (kingDistance[from][to] == 2) {
      // A king step of distance 2 is castling, and the rook lands on the midpoint: a king going
      // from 4 to 6 puts it on 5. The king's final square is not tested for attacks here;
      // makeMoveIfLegal covers it with its king test.
      const Square rookFrom = castlingRookOrigin[to];
      const Square rookTo = (from + to) / 2;
      const PieceCode rook = position.board[rookFrom];
      record.secondarySquare = rookFrom;
      record.secondaryPiece = rook;
      record.rookTargetSquare = rookTo;
      record.rookTargetPiece = position.board[rookTo];
      position.board[rookFrom] = NO_PIECE;
      position.board[rookTo] = rook;
      position.piecesOfColor[Us] = (position.piecesOfColor[Us] & clearMask[rookFrom]) | setMask[rookTo];
      position.piecesOfType[rook] = (position.piecesOfType[rook] & clearMask[rookFrom]) | setMask[rookTo];
      key ^= zobristKeys[rook][rookFrom] ^ zobristKeys[rook][rookTo];
      delta += evaluation::pieceSquareTable[rook][rookTo] - evaluation::pieceSquareTable[rook][rookFrom];
      position.halfMoveClock = 0;
      // allPieces still holds the occupancy from before the move.
      if (isAttackedBy(position, from, Them, position.allPieces) ||
          isAttackedBy(position, rookTo, Them, position.allPieces))
        result = 1;
    }
  }

  addPieceSquareDelta(delta, position, Us);
  // Reads the board again so that a promotion sets the bit of the new piece, not of the pawn.
  position.piecesOfType[position.board[to]] |= setMask[to];
  // Rebuilt only now, because the castling test above needs the old occupancy.
  position.allPieces = position.piecesOfColor[WHITE] | position.piecesOfColor[BLACK];
  position.hashValue = key;
  return result;
}

// The make on a context: the key of the position left goes to the key history, and the
// move's undo data to the PlyRecord of the ply it leaves.
template <Color Us>
inline int makeColorMove(SearchContext& context, Move move) {
  // The record is taken before ply advances; saveUndoRecord wrote its half to the same one. The
  // key must also be stored before the make changes it.
  PlyRecord& record = context.plyRecords[context.ply];
  context.keyHistory[context.ply + GAME_HISTORY_KEYS] = context.position.hashValue;
  ++context.ply;
  return makeColorMove<Us>(context.position, record, move);
}

}  // namespace varnholt::board::detail

namespace varnholt::board {

// Stores what unmakeMove copies back whole. Piece type sets, piece counts, material and phase are
// not stored; the unmake reverses those step by step. The make does not touch these fields, so one
// save serves every move tried from this node.
inline void saveUndoRecord(const Position& position, PlyRecord& record) {
  record.enPassantSquareBefore = position.enPassantSquare;
  // Only the side to move can move its king, so one square is enough.
  record.kingSquareBefore = position.kingSquare[position.activeColor];
  record.castlingRightsBefore = position.castlingRights;
  record.halfMoveClockBefore = position.halfMoveClock;
  record.allPiecesBefore = position.allPieces;
  record.whitePiecesBefore = position.piecesOfColor[WHITE];
  record.blackPiecesBefore = position.piecesOfColor[BLACK];
  record.pawnHashValueBefore = position.pawnHashValue;
  // A placeholder: the make overwrites it with the real balance.
  record.pieceSquareBalanceBefore = PackedScore();
}

inline void saveUndoRecord(SearchContext& context) {
  saveUndoRecord(context.position, context.plyRecords[context.ply]);
}

// The colour is fixed at compile time and not checked against activeColor, so the caller must know
// that White is to move. makeMoveBySide chooses by activeColor instead.
inline int makeWhiteMove(SearchContext& context, Move move) {
  const int result = detail::makeColorMove<WHITE>(context, move);
  VARNHOLT_CHECK_DERIVED_STATE(context.position);
  return result;
}
inline int makeBlackMove(SearchContext& context, Move move) {
  const int result = detail::makeColorMove<BLACK>(context, move);
  VARNHOLT_CHECK_DERIVED_STATE(context.position);
  return result;
}
inline int makeMoveBySide(SearchContext& context, Move move) {
  return context.position.activeColor == BLACK ? makeBlackMove(context, move) : makeWhiteMove(context, move);
}

// After the make the opponent is to move, so the opponent's king in isOpponentKingSafe is the
// mover's own. A castling already refused skips that test. On false the position and ply are as
// before and the saved undo fields still hold for the next move.
inline bool makeMoveIfLegal(SearchContext& context, Move move) {
  if (makeMoveBySide(context, move) == 0 && isOpponentKingSafe(context.position)) return true;
  unmakeMove(context);
  return false;
}

// Stepping ply back first finds the record the make filled. The side to move is now the mover's
// opponent, hence the swapped colours. The key history entry stays and is overwritten by the next
// make at this ply.
inline void unmakeMove(SearchContext& context) {
  --context.ply;
  const PlyRecord& record = context.plyRecords[context.ply];
  Position& position = context.position;
  const Color us = otherColor(position.activeColor), them = position.activeColor;
  position.activeColor = us;
  position.enPassantSquare = record.enPassantSquareBefore;
  position.hashValue = record.hashValueBefore;
  const Move move = record.move;
  const Square from = getMoveFrom(move), to = getMoveTo(move);
  if (from == to) {
    VARNHOLT_CHECK_DERIVED_STATE(position);
    return;
  }

  position.pawnHashValue = record.pawnHashValueBefore;
  // For a promotion this is the promoted piece, which the promotion block below needs to reverse
  // the material.
  const PieceCode arrived = position.board[to];
  position.piecesOfType[arrived] &= clearMask[to];
  position.kingSquare[us] = record.kingSquareBefore;
  position.board[from] = arrived;
  position.board[to] = record.capturedPiece;

  if (getMovePromotion(move) != 0) {
    ++position.numberOfPawns[us];
    position.materialSignature -= materialSignatureIncrement[arrived];
    position.phaseMaterial -= phaseMaterialWeight[arrived];
    position.gamePhase = gamePhaseTable[position.phaseMaterial];
    position.board[record.secondarySquare] = record.secondaryPiece;
  }
  // Must follow the promotion block, so that the bit goes to the pawn and not to the promoted
  // piece.
  position.piecesOfType[position.board[from]] |= setMask[from];

  position.halfMoveClock = record.halfMoveClockBefore;
  position.castlingRights = record.castlingRightsBefore;
  position.piecesOfColor[WHITE] = record.whitePiecesBefore;
  position.piecesOfColor[BLACK] = record.blackPiecesBefore;
  position.allPieces = record.allPiecesBefore;
  position.pieceSquareBalance = record.pieceSquareBalanceBefore;

  // A capturing promotion passes through both the block above and this one. The en passant and
  // castling branches are reached only when the target square was empty.
  const PieceCode captured = record.capturedPiece;
  if (captured != NO_PIECE) {
    position.piecesOfType[captured] |= setMask[to];
    ++position.numberOfPieces[them];
    if (kindOf(captured) == PAWN)
      ++position.numberOfPawns[them];
    else
      position.materialSignature += materialSignatureIncrement[captured];
    position.phaseMaterial += phaseMaterialWeight[captured];
    position.gamePhase = gamePhaseTable[position.phaseMaterial];
  } else if (to == record.enPassantSquareBefore && kindOf(position.board[from]) == PAWN) {
    // The pawn test in the condition matters, since another man may move to the en passant square
    // without capturing. The colour sets are already restored, so only the board, type set and
    // counts remain.
    position.board[record.secondarySquare] = record.secondaryPiece;
    position.piecesOfType[record.secondaryPiece] |= setMask[record.secondarySquare];
    ++position.numberOfPieces[them];
    ++position.numberOfPawns[them];
  } else if (kingDistance[from][to] == 2 && kindOf(position.board[from]) == KING) {
    // The king is already back; only the rook's board squares and type bits remain to be reversed.
    const PieceCode rook = record.secondaryPiece;
    position.board[record.secondarySquare] = rook;
    position.board[record.rookTargetSquare] = record.rookTargetPiece;
    position.piecesOfType[rook] |= setMask[record.secondarySquare];
    position.piecesOfType[rook] &= clearMask[record.rookTargetSquare];
  }
  VARNHOLT_CHECK_DERIVED_STATE(position);
}

}  // namespace varnholt::board
