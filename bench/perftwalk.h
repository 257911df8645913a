// The two perft walkers, shared by the perft program and the tests: one over legal move
// lists with the generic make, one over the staged picker filtered after each make as
// the search filters (with a remembered move as hash move and quiet killers, so those
// paths are walked too). Header-only; each caller owns its context.
#pragma once

#include <cstdint>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movepicker.h"
#include "search/context.h"
#include "search/search.h"

namespace varnholt::perft {

// Nodes at depth of the legal-list walk; the last ply is counted from the list.
inline uint64_t perftLegalList(SearchContext& context, int depth) {
  if (depth == 0) return 1;
  MovePicker list;
  board::generateLegalMoveList(context, list);
  if (depth == 1) return static_cast<uint64_t>(list.listCount);
  uint64_t nodes = 0;
  for (int i = 0; i < list.listCount; ++i) {
    board::makeMove(context, list.moveList[i]);
    nodes += perftLegalList(context, depth - 1);
    board::unmakeMove(context);
  }
  return nodes;
}

// Per-ply memory of the picker walk: the move offered as hash move at the next node of
// the same ply.
struct PickerWalk {
  Move hashMoves[MAX_PLY];
};

inline void clearPickerWalk(PickerWalk& walk) {
  for (Move& move : walk.hashMoves) move = NO_MOVE;
}

// Nodes at depth of the picker walk. Every move is made, the last ply included, so each
// leaf costs what a search node's legality test costs.
inline uint64_t perftPicker(SearchContext& context, PickerWalk& walk, int depth) {
  if (depth == 0) return 1;
  Position& position = context.position;
  const int ply = context.ply;
  PlyRecord& record = context.plyRecords[ply];
  search::inheritKillerMoves(context, ply);
  Move hashMove = walk.hashMoves[ply];
  if (hashMove != NO_MOVE && !board::isPseudoLegalMove(position, hashMove)) hashMove = NO_MOVE;
  const int inCheck = board::isSideToMoveInCheck(position);

  MovePicker picker;
  board::initMovePicker(picker, position, record.killers, context.historyTable, hashMove, inCheck);
  board::saveUndoRecord(context);
  uint64_t nodes = 0;
  Move lastLegal = NO_MOVE;
  uint32_t firstQuiet = NO_MOVE;
  for (Move move = board::getNextMove(picker); move != NO_MOVE; move = board::getNextMove(picker)) {
    const int piece = position.board[board::getMoveFrom(move)];
    const bool quiet = firstQuiet == NO_MOVE && board::isQuietMove(move, position) != 0;
    if (!board::makeMoveIfLegal(context, move)) continue;
    nodes += depth == 1 ? 1 : perftPicker(context, walk, depth - 1);
    lastLegal = board::withoutMoveValue(move);
    if (quiet) firstQuiet = board::packKillerMove(move, piece);
    board::unmakeMove(context);
  }
  walk.hashMoves[ply] = lastLegal;
  if (firstQuiet != NO_MOVE) search::updateKillerMoves(record, firstQuiet);
  return nodes;
}

}  // namespace varnholt::perft
