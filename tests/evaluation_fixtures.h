// Shared by the evaluation tests: a thread's pair of caches, positions built from a
// list of men, and the colour-flipped twin of a position.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "board/position.h"
#include "evaluation/evaluation.h"
#include "evaluation/records.h"

namespace varnholt::testing {

struct EvaluationCaches {
  std::vector<PawnHashEntry> pawns = std::vector<PawnHashEntry>(PAWN_CACHE_SIZE);
  std::vector<ShelterHashEntry> shelters = std::vector<ShelterHashEntry>(SHELTER_CACHE_SIZE);

  int evaluate(const Position& position) {
    EvalInfo info;
    return evaluation::evaluatePosition(position, info, pawns.data(), shelters.data());
  }
};

inline Position positionOf(std::initializer_list<std::pair<Square, PieceCode>> men, Color toMove) {
  Position position;
  board::clearPosition(position);
  for (const auto& [square, piece] : men) position.board[square] = piece;
  position.activeColor = toMove;
  board::derivePositionState(position);
  return position;
}

// Ranks mirrored, colours of the men, castling rights, en-passant square and the
// side to move swapped.
inline Position colourFlipped(const Position& position) {
  Position flipped;
  board::clearPosition(flipped);
  for (Square square = 0; square < 64; ++square) {
    const PieceCode piece = position.board[square];
    flipped.board[square ^ 56] = piece == NO_PIECE ? NO_PIECE : piece ^ 1;
  }
  flipped.activeColor = otherColor(position.activeColor);
  const int rights = position.castlingRights;
  flipped.castlingRights = static_cast<uint8_t>((rights & 3) << 2 | (rights & 12) >> 2);
  flipped.enPassantSquare = position.enPassantSquare == NO_SQUARE ? NO_SQUARE : position.enPassantSquare ^ 56;
  flipped.halfMoveClock = position.halfMoveClock;
  flipped.moveNumber = position.moveNumber;
  board::derivePositionState(flipped);
  return flipped;
}

}  // namespace varnholt::testing
