// Shared by the evaluation tests: a thread's caches with the driver's first steps, positions built from a list of men, and the colour-flipped twin of a position.
#pragma once

#include <cstring>
#include <initializer_list>
#include <ostream>
#include <utility>
#include <vector>

#include "board/position.h"
#include "evaluation/evaluation.h"
#include "evaluation/pieces.h"
#include "evaluation/records.h"

namespace varnholt {

// Test failures show a PackedScore as its two halves.
inline void PrintTo(PackedScore score, std::ostream* out) {
  *out << "(" << packedOpeningValue(score) << ", " << packedEndgameValue(score) << ")";
}

}  // namespace varnholt

namespace varnholt::testing {

struct EvaluationCaches {
  std::vector<PawnHashEntry> pawns = std::vector<PawnHashEntry>(PAWN_CACHE_SIZE);
  std::vector<ShelterHashEntry> shelters = std::vector<ShelterHashEntry>(SHELTER_CACHE_SIZE);
  std::vector<EvalHashEntry> evals = std::vector<EvalHashEntry>(EVAL_CACHE_SIZE);

  // The work record starts filled with the byte, so a term that reads a field the call
  // has not written gives a score that depends on it.
  int evaluate(const Position& position, unsigned char fill = 0) {
    EvalInfo info;
    std::memset(static_cast<void*>(&info), fill, sizeof info);
    return evaluation::evaluatePosition(position, info, pawns.data(), shelters.data());
  }

  int evaluateThroughCache(const Position& position, int32_t& threatMargin) {
    return evaluation::evaluateThroughCache(position, evals.data(), pawns.data(), shelters.data(), threatMargin);
  }

  // The work record as the positional terms find it: the pawn stage run and the set-up
  // done, with score cleared so that one term can be read alone.
  EvalInfo prepared(const Position& position) {
    EvalInfo info{};
    info.shelterCache = shelters.data();
    evaluation::runPawnStage(position, info, pawns.data());
    evaluation::setUpPositionalTerms(position, info);
    info.score = PackedScore();
    return info;
  }

  // The same after the piece pass, with the queens' attacks joined as passed pawns, the
  // back-rank test and space read them; score cleared again.
  EvalInfo afterPiecePass(const Position& position) {
    EvalInfo info = prepared(position);
    evaluation::evaluatePieces(position, info);
    for (Color color = 0; color < 2; ++color) info.allAttacks[color] |= info.queenAttacks[color];
    info.score = PackedScore();
    return info;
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
