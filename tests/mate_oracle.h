// A brute-force mate finder for the tests and their tools: plain recursion over the
// legal moves, no table, no ordering, no pruning beyond "a mating move gives check".
// It shares only move generation and make/unmake with the engine's mate search.
#pragma once

#include <cstdint>
#include <map>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movelist.h"
#include "board/movepicker.h"
#include "search/context.h"

namespace varnholt::testing {

inline bool defenderLoses(SearchContext& context, int moves);

// Does the side to move mate within `moves` moves? Never within none.
inline bool attackerMates(SearchContext& context, int moves) {
  if (moves <= 0) return false;
  MoveList list;
  board::generateLegalMoveList(context, list);
  for (int i = 0; i < list.listCount; ++i) {
    board::makeMove(context, list.moveList[i]);
    // The last move can mate only when it gives check.
    bool mates = (moves > 1 || board::isSideToMoveInCheck(context.position)) && defenderLoses(context, moves);
    board::unmakeMove(context);
    if (mates) return true;
  }
  return false;
}

// The defender to move after the attacker's move; `moves` counts that move.
inline bool defenderLoses(SearchContext& context, int moves) {
  MoveList list;
  board::generateLegalMoveList(context, list);
  if (list.listCount == 0) return board::isSideToMoveInCheck(context.position);
  if (moves == 1) return false;
  for (int i = 0; i < list.listCount; ++i) {
    board::makeMove(context, list.moveList[i]);
    bool lost = attackerMates(context, moves - 1);
    board::unmakeMove(context);
    if (!lost) return false;
  }
  return true;
}

// Each first move of the side to move that mates within maxMoves, with the length of its
// fastest mate. The context needs a history table for the move lists.
inline std::map<uint16_t, int> findMatingFirstMoves(SearchContext& context, int maxMoves) {
  std::map<uint16_t, int> winners;
  MoveList list;
  board::generateLegalMoveList(context, list);
  for (int i = 0; i < list.listCount; ++i) {
    board::makeMove(context, list.moveList[i]);
    for (int moves = 1; moves <= maxMoves; ++moves)
      if (defenderLoses(context, moves)) {
        winners[static_cast<uint16_t>(list.moveList[i])] = moves;
        break;
      }
    board::unmakeMove(context);
  }
  return winners;
}

}  // namespace varnholt::testing
