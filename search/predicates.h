// The small board tests behind the search's pruning and reduction decisions, and the
// late-move reduction and move-count tables. initSearchModule (searchtables.cpp) fills
// the tables once at start-up; they are read-only afterwards. The tests never change a
// Position (the exchange test inside moveAddressesThreat restores what it touches).
#pragma once

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/move.h"
#include "board/position.h"
#include "board/types.h"

namespace varnholt::search {

// Written only by initReductionTables: reductions in half plies, indexed
// [min(depth in plies, 63)][min(moves searched, 63)].
extern int lmrReductionPv[64][64];
extern int lmrReductionNonPv[64][64];
// Late-move pruning starts after this many moves, indexed by min(depth in half plies, 31).
extern int lmpMoveCount[32];

void initReductionTables();

// 1 when the square holds a pawn (either colour) that no enemy pawn can stop or take.
int isPassedPawnOn(const Position& position, Square square);
// The squares ahead of a pawn of color on its own and the two neighbouring files: the
// front-file and sentry squares together.
inline Bitboard passedPawnSpan(Square square, Color color) {
  int file = fileOf(square);
  int left = file > 0 ? file - 1 : 0;
  int right = file < 7 ? file + 1 : 7;
  return board::ranksAhead[color][square] & board::fileSpanMask[left][right];
}
// 1 when a pawn of color standing on square would be passed (the square itself is not read).
inline int isPassedPawnSquare(const Position& position, Square square, Color color) {
  return (passedPawnSpan(square, color) & position.piecesOfType[PAWN | otherColor(color)]) == 0 ? 1 : 0;
}
// Target squares of color's unpinned knights, bishops, rooks and queens, counted until
// the total reaches 6.
int countUnpinnedPieceMoves(const Position& position, Color color);
// 1 when the move, once made, would attack the opponent's king.
int moveGivesCheck(const Position& position, Move move);
// The same with the check squares of the mover, for a node that asks about many moves.
inline int moveGivesCheck(const Position& position, const board::CheckSquares& squares, Move move);

// 1 when the opponent's threat follows from the opponent's move that led to the node.
int isMoveConnected(Move previousMove, Move threatMove, const Position& position);
// 1 when the side to move's move deals with the opponent's threat.
int moveAddressesThreat(Move move, Move threatMove, Position& position);

namespace detail {
// moveGivesCheck for promotions, en-passant captures and castling.
int specialMoveGivesCheck(const Position& position, const board::CheckSquares& squares, Move move);
}  // namespace detail

inline int moveGivesCheck(const Position& position, const board::CheckSquares& squares, Move move) {
  const Square from = board::getMoveFrom(move), to = board::getMoveTo(move);
  const Square king = squares.king;
  // Discovered check: the mover leaves a line between the king and one of its sliders.
  if ((squares.discoverers & board::setMask[from]) &&
      ((board::squaresBetween[king][from] | board::squaresBehind[from][king]) & board::setMask[to]) == 0)
    return 1;
  const PieceCode kind = kindOf(position.board[from]);
  const bool special = board::getMovePromotion(move) != 0 || (kind == PAWN && to == position.enPassantSquare) ||
                       (kind == KING && board::kingDistance[from][to] == 2);
  if (special) return detail::specialMoveGivesCheck(position, squares, move);
  // A moving slider keeps its origin occupied in the lines: it cannot have stood between.
  return (squares.checkingTargets[kind >> 1] & board::setMask[to]) ? 1 : 0;
}

}  // namespace varnholt::search
