/*
 * Answers questions about a position and its moves from bitboards and attack tables: passed pawns,
 * piece mobility, checks, and how a move relates to a threat. The special check tests work on an
 * edited copy of the occupancy instead of making the move. isMoveConnected expects the board after
 * the previous move, while moveAddressesThreat expects it before the move it judges.
 */
#include "search/predicates.h"

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/move.h"

namespace varnholt::search {

using namespace board;

namespace {

inline bool isSlider(PieceCode piece) { return (piece & 2) != 0; }

inline bool onRookLine(Square a, Square b) { return fileOf(a) == fileOf(b) || rankOf(a) == rankOf(b); }

inline Bitboard rooksAndQueens(const Position& position, Color color) {
  return position.piecesOfType[ROOK | color] | position.piecesOfType[QUEEN | color];
}
inline Bitboard bishopsAndQueens(const Position& position, Color color) {
  return position.piecesOfType[BISHOP | color] | position.piecesOfType[QUEEN | color];
}

// The slider of color beyond `through` on the line from king, the line opened by
// occupancy, when one of the right kind stands first.
inline bool sliderBeyond(const Position& position, Square king, Square through, Bitboard occupancy, Color color) {
  // The ray from the king ends at the first man it meets, so a slider hidden behind another man is
  // not found. The caller makes sure that through shares a line with the king.
  Bitboard beyond = squaresBehind[through][king];
  if (onRookLine(king, through)) return (getRookAttacks(king, occupancy) & beyond & rooksAndQueens(position, color)) != 0;
  return (getBishopAttacks(king, occupancy) & beyond & bishopsAndQueens(position, color)) != 0;
}

}  // namespace

int isPassedPawnOn(const Position& position, Square square) {
  PieceCode piece = position.board[square];
  if (kindOf(piece) != PAWN) return 0;
  return isPassedPawnSquare(position, square, colorOf(piece));
}

VARNHOLT_POPCOUNT_CLONES int countUnpinnedPieceMoves(const Position& position, Color color) {
  Color enemy = otherColor(color);
  Bitboard own = position.piecesOfColor[color];
  Bitboard movers = own & ~position.piecesOfType[PAWN | color] & ~position.piecesOfType[KING | color] &
                   ~getPinnedPieces(position, enemy);
  int total = 0;
  while (movers) {
    Square square = popHighestSquare(&movers);
    total += countBits(getPieceAttacks(position.board[square], square, position.allPieces) & ~own);
    // Counting stops early, so a result of 6 or more means only "at least 6" and must not be
    // compared with a higher threshold.
    if (total >= 6) return total;
  }
  return total;
}

int moveGivesCheck(const Position& position, Move move) {
  return moveGivesCheck(position, getCheckSquares(position, colorOf(position.board[getMoveFrom(move)])), move);
}

namespace detail {

// Expects a promotion, an en passant capture or castling: whatever is neither a promotion nor a
// pawn move is treated as castling at the end.
int specialMoveGivesCheck(const Position& position, const board::CheckSquares& squares, Move move) {
  const Square from = getMoveFrom(move), to = getMoveTo(move);
  const PieceCode piece = position.board[from];
  const Square king = squares.king;
  const Bitboard withoutOrigin = position.allPieces & clearMask[from];
  const int promotion = getMovePromotion(move);
  if (promotion == KNIGHT) return (getKnightAttacks(to) & setMask[king]) ? 1 : 0;
  if (promotion != 0) {
    // The pawn's square no longer stands between the new piece and the king.
    return (pieceAttacks[promotion][to] & setMask[king]) && (squaresBetween[to][king] & withoutOrigin) == 0 ? 1 : 0;
  }
  if (kindOf(piece) == PAWN) {
    if (pieceAttacks[piece][to] & setMask[king]) return 1;
    // En passant removes a second man, which may open a line to the king.
    Square captured = (from & ~7) | (to & 7);
    // The captured pawn stands in the origin's row and the target's column: from 36 to 43 that is
    // 32 + 3 = 35. Unless it shares a line with the king, removing it opens nothing.
    if ((pieceAttacks[QUEEN][king] & setMask[captured]) == 0) return 0;
    Bitboard after = (withoutOrigin & clearMask[captured]) | setMask[to];
    if (squaresBetween[king][captured] & after) return 0;
    return sliderBeyond(position, king, captured, after, colorOf(piece)) ? 1 : 0;
  }
  // Castling: the rook lands beside the king's origin.
  Square rookSquare = (from + to) / 2;
  // The rook's square is the midpoint of the king's step: 4 to 6 gives 5, and 4 to 2 gives 3. The
  // king's origin is left out of the occupancy, since the rook may check along the rank through
  // it.
  return (pieceAttacks[ROOK][rookSquare] & setMask[king]) && (squaresBetween[rookSquare][king] & withoutOrigin) == 0
             ? 1
             : 0;
}

}  // namespace detail

int isMoveConnected(Move previousMove, Move threatMove, const Position& position) {
  Square previousFrom = getMoveFrom(previousMove);
  Square previousTo = getMoveTo(previousMove);
  Square threatFrom = getMoveFrom(threatMove);
  Square threatTo = getMoveTo(threatMove);
  PieceCode moved = position.board[previousTo];

  if (threatFrom == previousTo) {
    if (threatTo == previousFrom) return 0;
    if (!isSlider(moved)) return kingDistance[previousFrom][threatTo] >= 2 ? 1 : 0;
    // Both extensions of the line just travelled. A rook that went a1-a3 and now threatens a6 was
    // already on that line, so the threat is not new; a3-h3 is.
    Bitboard alongMove = squaresBehind[previousTo][previousFrom] | squaresBehind[previousFrom][previousTo];
    return (alongMove & setMask[threatTo]) ? 0 : 1;
  }
  if (isSlider(position.board[threatFrom]) && (squaresBetween[threatFrom][threatTo] & setMask[previousFrom])) return 1;
  if (threatTo == previousFrom) return 1;
  if (isSlider(moved)) {
    // When the threatening man is the only one between the moved slider and the king, its move
    // opens that line.
    Bitboard between = squaresBetween[previousTo][position.kingSquare[position.activeColor]];
    if ((between & position.allPieces) == setMask[threatFrom]) return 1;
  }
  return 0;
}

// Three ways count, each only if the exchange after the move loses nothing: the threatened man
// leaves, a man worth no more than the threatening slider steps into its path, or the target gains
// a new guard.
int moveAddressesThreat(Move move, Move threatMove, Position& position) {
  Square from = getMoveFrom(move);
  Square to = getMoveTo(move);
  Square threatFrom = getMoveFrom(threatMove);
  Square threatTo = getMoveTo(threatMove);
  PieceCode mover = position.board[from];
  PieceCode threatener = position.board[threatFrom];

  if (from == threatTo && isStaticExchangeNonNegative(position, move)) return 1;
  if (isSlider(threatener) && pieceValue[threatener] >= pieceValue[mover] && kingDistance[threatFrom][threatTo] > 1 &&
      (squaresBetween[threatFrom][threatTo] & setMask[to]) && isStaticExchangeNonNegative(position, move))
    return 1;
  PieceCode threatened = position.board[threatTo];
  int threatenedValue = pieceValue[threatened];
  // A guard helps only when the target is worth no more than its attacker: a pawn that takes a
  // guarded rook still wins material.
  if (threatenedValue > 0 && threatenedValue <= pieceValue[threatener] &&
      (getPieceAttacks(mover, from, position.allPieces) & setMask[threatTo]) == 0 &&
      (getPieceAttacks(mover, to, position.allPieces) & setMask[threatTo]) && isStaticExchangeNonNegative(position, move))
    return 1;
  return 0;
}

}  // namespace varnholt::search
