// Bodies of the move walks declared in moves.h.
#pragma once

namespace varnholt::tablegen {

namespace detail {

// Returns -1 for an empty square, the same value that means "no capture" in a MoveOutcome. A
// skippedMan of -1 skips nobody.
inline int manOn(const Material& material, const int* squares, int square, int skippedMan) {
  for (int man = 0; man < material.count; ++man)
    if (man != skippedMan && squares[man] == square) return man;
  return -1;
}

constexpr PieceCode PROMOTION_KINDS[] = {QUEEN, ROOK, BISHOP, KNIGHT};

}  // namespace detail

// Tries the moves by piece movement and lets tryMove drop those that leave the own king attacked.
// The board should satisfy isValidBoard: then no pawn stands on an edge rank and the enemy king is
// never among the capture targets. The visitor gets the same outcome object each time and must
// copy what it wants to keep.
template <typename Visit>
void forEachLegalMove(const Material& material, const Board& board, Visit visit) {
  const Color us = board.toMove, them = otherColor(us);
  const Bitboard occupancy = occupancyOf(material, board);
  Bitboard own = 0;
  for (int man = 0; man < material.count; ++man)
    if (material.men[man].color == us) own |= board::setMask[board.square[man]];
  MoveOutcome outcome;
  // Plays the move if it leaves our king safe.
  auto tryMove = [&](int man, int to, int captured, PieceCode promoted, bool doubleStep) {
    for (int i = 0; i < material.count; ++i) outcome.square[i] = board.square[i];
    outcome.square[man] = to;
    Bitboard after = (occupancy & board::clearMask[board.square[man]]) | board::setMask[to];
    // In an ordinary capture the victim stands on the target square, which must stay occupied, so
    // nothing changes. En passant the victim stands elsewhere and its bit is cleared, which can
    // open a line to the king.
    if (captured >= 0) after &= ~board::setMask[board.square[captured]] | board::setMask[to];
    Board next = board;
    for (int i = 0; i < material.count; ++i) next.square[i] = outcome.square[i];
    // A king's number is its colour, so this reads the king's square after the move, even when the
    // king itself moved.
    if (isAttacked(material, next, next.square[us], them, captured, after)) return;
    outcome.movedMan = man;
    outcome.capturedMan = captured;
    outcome.promotedKind = promoted;
    outcome.doubleStep = doubleStep;
    visit(static_cast<const MoveOutcome&>(outcome));
  };
  for (int man = 0; man < material.count; ++man) {
    const Man& piece = material.men[man];
    if (piece.color != us) continue;
    const int from = board.square[man];
    if (piece.kind != PAWN) {
      Bitboard targets = attacksOf(piece.kind, us, from, occupancy) & ~own;
      while (targets != 0) {
        const int to = board::popLowestSquare(&targets);
        tryMove(man, to, detail::manOn(material, board.square, to, -1), 0, false);
      }
      continue;
    }
    const int step = pawnStep(us), lastRank = us == WHITE ? 7 : 0;
    auto pawnTo = [&](int to, int captured) {
      if (rankOf(to) != lastRank) {
        tryMove(man, to, captured, 0, false);
        return;
      }
      for (PieceCode kind : detail::PROMOTION_KINDS) tryMove(man, to, captured, kind, false);
    };
    const int ahead = from + step;
    // The double step is tested inside this branch because the pawn cannot jump over a man on the
    // first square.
    if (!board::testBit(occupancy, ahead)) {
      pawnTo(ahead, -1);
      const int twoAhead = ahead + step;
      if (rankOf(from) == (us == WHITE ? 1 : 6) && !board::testBit(occupancy, twoAhead))
        tryMove(man, twoAhead, -1, 0, true);
    }
    Bitboard captures = board::pieceAttacks[PAWN | us][from] & occupancy & ~own;
    while (captures != 0) {
      const int to = board::popLowestSquare(&captures);
      pawnTo(to, detail::manOn(material, board.square, to, -1));
    }
    if (board.enPassant != 0) {
      const int victim = enPassantVictim(material, board);
      if (victim >= 0) {
        // The capturing pawn lands on the square the victim passed, not on the victim's: a white
        // victim on 28 is taken on 20.
        const int passed = board.square[victim] - pawnStep(them);
        if (board::testBit(board::pieceAttacks[PAWN | us][from], passed)) tryMove(man, passed, victim, 0, false);
      }
    }
  }
}

// The parents are not checked for validity here; parentsOf drops those whose status is UNUSED. The
// visited board is one object that changes from call to call.
template <typename Visit>
void forEachMoveBack(const Material& material, const Board& board, Visit visit) {
  const Color mover = otherColor(board.toMove);
  const Bitboard occupancy = occupancyOf(material, board);
  Board parent = board;
  parent.toMove = mover;
  parent.enPassant = 0;
  auto from = [&](int man, int origin) {
    parent.square[man] = origin;
    visit(static_cast<const Board&>(parent));
    parent.square[man] = board.square[man];
  };
  const int step = pawnStep(mover);
  if (board.enPassant != 0) {  // the only way here: the double step
    const int victim = enPassantVictim(material, board);
    if (victim >= 0) from(victim, board.square[victim] - 2 * step);
    return;
  }
  // Without the flag, a pawn that could be taken en passant here cannot have just made its double
  // step.
  const int openVictim = enPassantVictim(material, board);
  for (int man = 0; man < material.count; ++man) {
    const Man& piece = material.men[man];
    if (piece.color != mover) continue;
    const int square = board.square[man];
    if (piece.kind != PAWN) {
      // Pieces move the same way backwards. Occupied squares are excluded as origins because the
      // man must have left an empty square behind.
      Bitboard origins = attacksOf(piece.kind, mover, square, occupancy) & ~occupancy;
      while (origins != 0) from(man, board::popLowestSquare(&origins));
      continue;
    }
    const int back = square - step;
    const int startRank = mover == WHITE ? 1 : 6;
    // A pawn on its own start rank has no move back: the square behind it lies on the edge rank.
    if (rankOf(back) == (mover == WHITE ? 0 : 7) || board::testBit(occupancy, back)) continue;
    from(man, back);
    const int twoBack = back - step;
    // A double step that opened an en-passant capture led to the flagged board instead.
    if (rankOf(twoBack) == startRank && !board::testBit(occupancy, twoBack) && openVictim != man)
      from(man, twoBack);
  }
}

}  // namespace varnholt::tablegen
