#include "board/attacks.h"

#include <algorithm>

#include "board/bitboard.h"
#include "board/makemove.h"
#include "board/move.h"
#include "search/context.h"

namespace varnholt::board {

namespace {

// The men of both colours that reach square along the lines of the given kind over
// occupancy: called when a capture opens a line behind the capturing man.
void addLineAttackers(const Position& position, Square square, bool diagonal, Bitboard attackers[2]) {
  const Bitboard occupancy = position.allPieces;
  const Bitboard* men = position.piecesOfType;
  // The piece sets still hold sliders that have already captured. Their squares are clear in
  // occupancy, so the last mask keeps them from being counted twice.
  const Bitboard seen = (diagonal ? getBishopAttacks(square, occupancy) : getRookAttacks(square, occupancy)) & occupancy;
  for (Color color = 0; color < 2; ++color) {
    Bitboard sliders = men[QUEEN | color] | (diagonal ? men[BISHOP | color] : men[ROOK | color]);
    attackers[color] |= seen & sliders;
  }
}

// The man a capture from `from` onto square uncovers behind it, added to its colour's
// attackers when it slides along that line. Men only ever leave the board in an
// exchange, so the line from square to `from` is clear and the first man beyond `from`
// is the only one that can newly reach square.
void addUncoveredAttacker(const Position& position, Square square, Square from, Bitboard attackers[2]) {
  const Bitboard beyond = squaresBehind[from][square] & position.allPieces;
  if (beyond == 0) return;
  const Square next = from > square ? lowestSquare(beyond) : highestSquare(beyond);
  const PieceCode man = position.board[next];
  const PieceCode slider = fileDistance[square][from] == rankDistance[square][from] ? BISHOP : ROOK;
  if (kindOf(man) == QUEEN || kindOf(man) == slider) attackers[colorOf(man)] |= setMask[next];
}

// The least valuable attacker of the colour, knights before bishops; its highest square.
Square cheapestAttacker(const Position& position, Bitboard attackers, Color color) {
  // The king comes last. When it replies on a square that can be retaken, the next seeSwap step
  // returns MATE_VALUE and the floor wins over that capture.
  const PieceCode order[6] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING};
  for (PieceCode kind : order) {
    Bitboard men = attackers & position.piecesOfType[kind | color];
    if (men) return highestSquare(men);
  }
  return NO_SQUARE;
}

// Plays the capture of move into the exchange state and returns its gain, or the king's
// value when the target holds a king. Shared by the first capture and the replies.
int playExchangeCapture(Position& position, Move move, Bitboard attackers[2], PieceCode mover) {
  const Square from = getMoveFrom(move), to = getMoveTo(move);
  const Color side = colorOf(mover);
  const PieceCode victim = position.board[to];
  int gain = pieceValue[victim];
  if (kindOf(victim) == KING) return MATE_VALUE;

  position.board[to] = mover;
  position.allPieces &= clearMask[from];
  attackers[side] &= clearMask[from];
  addUncoveredAttacker(position, to, from, attackers);

  if (to == position.enPassantSquare && kindOf(mover) == PAWN) {
    const Square victimSquare = from - fileOf(from) + fileOf(to);
    position.allPieces &= clearMask[victimSquare];
    addLineAttackers(position, to, true, attackers);
    addLineAttackers(position, to, false, attackers);
    gain += pieceValue[position.board[victimSquare]];
  }

  const int promotion = getMovePromotion(move);
  if (promotion != 0) {
    const PieceCode promoted = promotion | side;
    gain += pieceValue[promoted] - pieceValue[PAWN | side];
    position.board[to] = promoted;
  }
  return gain;
}

// The reply of color onto to, or NO_MOVE when it has no attacker left.
Move exchangeReply(const Position& position, Square to, Bitboard attackers[2], Color color) {
  if (attackers[color] == 0) return NO_MOVE;
  const Square from = cheapestAttacker(position, attackers[color], color);
  const bool promotes =
      kindOf(position.board[from]) == PAWN && rankOf(to) == (color == WHITE ? 7 : 0);
  return packMove(from, to, promotes ? QUEEN : 0);
}

// Whether the swap from move onward (what seeSwap gives with floor 0, never below 0) is
// at most bound. Stops as soon as the bound is settled, so long exchanges end early.
bool isSwapAtMost(Position& position, Move move, Bitboard attackers[2], int bound) {
  if (bound < 0) return false;
  const Square to = getMoveTo(move);
  const PieceCode mover = position.board[getMoveFrom(move)];
  if (kindOf(position.board[to]) == KING) return MATE_VALUE <= bound;
  const int gain = playExchangeCapture(position, move, attackers, mover);
  if (gain <= bound) return true;
  const Move reply = exchangeReply(position, to, attackers, otherColor(colorOf(mover)));
  if (reply == NO_MOVE) return false;
  position.enPassantSquare = NO_SQUARE;
  // max(0, gain - swap) <= bound exactly when the reply's swap reaches gain - bound.
  return !isSwapAtMost(position, reply, attackers, gain - bound - 1);
}

// The men, of either colour, that stand alone between king and a slider of color on
// its line: pinned when they are the king's, uncovering a check when they are color's.
inline Bitboard loneBlockers(const Position& position, Square king, Color color) {
  const Bitboard* men = position.piecesOfType;
  Bitboard sliders = (pieceAttacks[ROOK][king] & (men[ROOK | color] | men[QUEEN | color])) |
                     (pieceAttacks[BISHOP][king] & (men[BISHOP | color] | men[QUEEN | color]));
  Bitboard blockers = 0;
  while (sliders) {
    const Bitboard between = squaresBetween[king][popHighestSquare(&sliders)] & position.allPieces;
    if (between != 0 && (between & (between - 1)) == 0) blockers |= between;
  }
  return blockers;
}

// Plays move's capture and, when the target is not a king and the opponent can answer,
// hands the gain and the first reply to judge; unanswered(gain) is the result otherwise.
// The exchange runs on the position's own fields, which are put back before returning.
template <typename Unanswered, typename Judge>
inline int judgeExchange(Position& position, Move move, Unanswered unanswered, Judge judge) {
  const Square to = getMoveTo(move);
  const PieceCode mover = position.board[getMoveFrom(move)];
  const Square enPassantBefore = position.enPassantSquare;
  const Bitboard occupancyBefore = position.allPieces;
  const PieceCode targetBefore = position.board[to];

  Bitboard attackers[2] = {getAttackers(position, to, WHITE, occupancyBefore),
                           getAttackers(position, to, BLACK, occupancyBefore)};
  const int gain = playExchangeCapture(position, move, attackers, mover);
  int result = unanswered(gain);
  if (kindOf(targetBefore) != KING) {
    const Move reply = exchangeReply(position, to, attackers, otherColor(colorOf(mover)));
    if (reply != NO_MOVE) {
      position.enPassantSquare = NO_SQUARE;
      result = judge(gain, reply, attackers);
    }
  }

  position.enPassantSquare = enPassantBefore;
  position.allPieces = occupancyBefore;
  position.board[to] = targetBefore;
  return result;
}

}  // namespace

Bitboard getPinnedPieces(const Position& position, Color color) {
  const Color other = otherColor(color);
  return loneBlockers(position, position.kingSquare[other], color) & position.piecesOfColor[other];
}

CheckSquares getCheckSquares(const Position& position, Color mover) {
  CheckSquares squares;
  const Square king = position.kingSquare[otherColor(mover)];
  const Bitboard occupancy = position.allPieces;
  const Bitboard rookLines = getRookAttacks(king, occupancy), bishopLines = getBishopAttacks(king, occupancy);
  squares.king = king;
  for (Bitboard& targets : squares.checkingTargets) targets = 0;
  squares.checkingTargets[ROOK >> 1] = rookLines;
  squares.checkingTargets[BISHOP >> 1] = bishopLines;
  squares.checkingTargets[QUEEN >> 1] = rookLines | bishopLines;
  squares.checkingTargets[KNIGHT >> 1] = getKnightAttacks(king);
  squares.checkingTargets[PAWN >> 1] = pieceAttacks[PAWN | otherColor(mover)][king];
  squares.discoverers = loneBlockers(position, king, mover) & position.piecesOfColor[mover];
  return squares;
}

int isPseudoLegalMove(const Position& position, Move move) {
  const Square from = getMoveFrom(move), to = getMoveTo(move);
  const int promotion = getMovePromotion(move);
  const Color us = position.activeColor;
  const PieceCode piece = position.board[from];
  if (piece == NO_PIECE || colorOf(piece) != us) return 0;

  const PieceCode kind = kindOf(piece);
  const bool mustPromote = kind == PAWN && (seventhRankMask[us] & setMask[from]);
  if (mustPromote) {
    if (promotion != QUEEN && promotion != ROOK && promotion != BISHOP && promotion != KNIGHT) return 0;
  } else if (promotion != 0) {
    return 0;
  }

  const Bitboard occupancy = position.allPieces;
  Bitboard targets = getPieceAttacks(piece, from, occupancy);
  if (kind == PAWN) {
    Bitboard capturable = occupancy;
    if (position.enPassantSquare != NO_SQUARE) capturable |= setMask[position.enPassantSquare];
    targets &= capturable;
    // Shifts rather than square arithmetic: a pawn on its last rank has no square ahead.
    const Bitboard empty = ~occupancy;
    Bitboard single = (us == WHITE ? setMask[from] << 8 : setMask[from] >> 8) & empty;
    targets |= single;
    if (rankOf(from) == (us == WHITE ? 1 : 6)) targets |= (us == WHITE ? single << 8 : single >> 8) & empty;
  }
  targets &= ~position.piecesOfColor[us];
  if (kind == KING && (position.castlingRights & castlingRightsOfColor[us])) {
    const int backRank = static_cast<int>(us == WHITE ? occupancy & 0xFF : occupancy >> 56);
    targets |= castlingTargets[us][position.castlingRights][backRank];
  }
  return testBit(targets, to);
}

int isLegalMove(const Position& position, Move move) {
  if (!isPseudoLegalMove(position, move)) return 0;
  // The move is made on a copy with an undo record of its own, so nothing is unmade and
  // no search context is needed.
  Position after = position;
  PlyRecord undo;
  saveUndoRecord(after, undo);
  // The colour is a template argument, so it is chosen before the make. A nonzero result means the
  // move was refused.
  const int refused = after.activeColor == BLACK ? detail::makeColorMove<BLACK>(after, undo, move)
                                                 : detail::makeColorMove<WHITE>(after, undo, move);
  return refused == 0 ? isOpponentKingSafe(after) : 0;
}

int isQuietMove(Move move, const Position& position) {
  const Square from = getMoveFrom(move), to = getMoveTo(move);
  if (position.board[to] != NO_PIECE || getMovePromotion(move) != 0) return 0;
  // En passant lands on an empty square, so the board test above misses it. Another man moving
  // there stays quiet.
  if (to == position.enPassantSquare && kindOf(position.board[from]) == PAWN) return 0;
  return 1;
}

VARNHOLT_POPCOUNT_CLONES int getStaticExchangeValue(Position& position, Move move) {
  return judgeExchange(
      position, move, [](int gain) { return gain; },
      [&](int gain, Move reply, Bitboard attackers[2]) {
        return std::max(-MATE_VALUE, gain - seeSwap(position, reply, attackers, 0));
      });
}

VARNHOLT_POPCOUNT_CLONES int isStaticExchangeNonNegative(Position& position, Move move) {
  const Square to = getMoveTo(move);
  const PieceCode mover = position.board[getMoveFrom(move)];
  const Color side = colorOf(mover), other = otherColor(side);
  // A pawn guarding the square takes back first and risks only itself (off the back ranks
  // no one promotes), so a mover worth more than the victim and a pawn comes out behind.
  if ((pieceAttacks[PAWN | side][to] & position.piecesOfType[PAWN | other]) && rankOf(to) != 0 && rankOf(to) != 7 &&
      pieceValue[position.board[to]] + pieceValue[PAWN | other] < pieceValue[mover])
    return 0;
  return judgeExchange(
      position, move, [](int) { return 1; },
      [&](int gain, Move reply, Bitboard attackers[2]) { return isSwapAtMost(position, reply, attackers, gain) ? 1 : 0; });
}

// Each step takes its capturing man out of the occupancy and the pair, so the recursion ends. With
// floor 0 a side may decline: a gain of 300 against a reply worth 500 gives 0, not -200.
int seeSwap(Position& position, Move move, Bitboard attackers[2], int floor) {
  const Square to = getMoveTo(move);
  const PieceCode mover = position.board[getMoveFrom(move)];
  if (kindOf(position.board[to]) == KING) return MATE_VALUE;
  const int gain = playExchangeCapture(position, move, attackers, mover);
  const Move reply = exchangeReply(position, to, attackers, otherColor(colorOf(mover)));
  if (reply == NO_MOVE) return gain;
  position.enPassantSquare = NO_SQUARE;
  return std::max(floor, gain - seeSwap(position, reply, attackers, 0));
}

}  // namespace varnholt::board
