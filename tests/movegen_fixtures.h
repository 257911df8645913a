// Helpers of the move-generation tests: a context set up on a FEN, move text both ways,
// and draining a picker.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movepicker.h"
#include "board/position.h"
#include "board_fixtures.h"
#include "protocol/ucitext.h"
#include "search/context.h"

namespace movegen_test {

using namespace varnholt;

// A context on one position with a history table of its own, all killers empty.
struct Board : varnholt::testing::TestContext {
  explicit Board(const char* fen) : TestContext(varnholt::testing::readPosition(fen)) {}
  Position& position() { return context->position; }
  uint32_t* killers() { return context->plyRecords[context->ply].killers; }
};

using varnholt::testing::moveFromText;

inline std::string moveText(Move move) {
  char text[8];
  protocol::formatMoveCoordinate(move, text);
  return text;
}

inline std::vector<std::string> texts(const Move* moves, int count) {
  std::vector<std::string> result;
  for (int i = 0; i < count; ++i) result.push_back(moveText(moves[i]));
  return result;
}

inline std::vector<Move> drain(MovePicker& picker) {
  std::vector<Move> moves;
  for (Move move = board::getNextMove(picker); move != NO_MOVE; move = board::getNextMove(picker)) {
    moves.push_back(move);
    if (moves.size() > 1000) {
      ADD_FAILURE() << "picker does not end";
      break;
    }
  }
  return moves;
}

// Every legal move, found without the generators: each from-to pair (and promotion) is
// put to the legality test.
inline std::vector<Move> bruteForceLegalMoves(const Position& position) {
  std::vector<Move> moves;
  for (Square from = 0; from < 64; ++from)
    for (Square to = 0; to < 64; ++to)
      for (int promotion : {0, QUEEN, ROOK, BISHOP, KNIGHT}) {
        Move move = board::packMove(from, to, promotion);
        if (board::isLegalMove(position, move)) moves.push_back(move);
      }
  return moves;
}

inline std::vector<Move> bruteForcePseudoLegalMoves(const Position& position) {
  std::vector<Move> moves;
  for (Square from = 0; from < 64; ++from)
    for (Square to = 0; to < 64; ++to)
      for (int promotion : {0, QUEEN, ROOK, BISHOP, KNIGHT}) {
        Move move = board::packMove(from, to, promotion);
        if (board::isPseudoLegalMove(position, move)) moves.push_back(move);
      }
  return moves;
}

}  // namespace movegen_test
