// The piece interaction tables: what a threat of one man on another is worth, and what
// a slider's x-ray through one man onto the enemy king is worth. Both are constants of
// the program, built at compile time, so the piece pass adds their values as immediates
// rather than loading them. Black rows are the White rows of the same kind with the
// columns' colours swapped.
#pragma once

#include <array>

#include "board/types.h"

namespace varnholt::evaluation {

using PieceInteractionTable = std::array<std::array<PackedScore, 16>, 16>;

namespace detail {

constexpr PieceInteractionTable mirroredBlackRows(PieceInteractionTable table) {
  for (int kind = KING; kind <= QUEEN; kind += 2)
    for (int column = 0; column < 16; ++column) table[kind | 1][column ^ 1] = table[kind][column];
  return table;
}

constexpr PieceInteractionTable buildKingXrayValue() {
  PieceInteractionTable table{};
  auto& rook = table[WHITE_ROOK];
  rook[WHITE_KING] = makeScore(3, 5);
  rook[WHITE_KNIGHT] = makeScore(3, 5);
  rook[BLACK_KNIGHT] = makeScore(2, 5);
  rook[WHITE_BISHOP] = makeScore(3, 5);
  rook[BLACK_BISHOP] = makeScore(2, 5);
  rook[BLACK_PAWN] = makeScore(2, 5);
  rook[BLACK_QUEEN] = makeScore(10, 20);
  auto& bishop = table[WHITE_BISHOP];
  bishop[WHITE_KING] = makeScore(3, 5);
  bishop[WHITE_ROOK] = makeScore(3, 5);
  bishop[BLACK_ROOK] = makeScore(15, 25);
  bishop[WHITE_KNIGHT] = makeScore(3, 5);
  bishop[BLACK_KNIGHT] = makeScore(2, 5);
  bishop[BLACK_BISHOP] = makeScore(2, 5);
  bishop[WHITE_PAWN] = makeScore(3, 5);
  bishop[BLACK_PAWN] = makeScore(2, 5);
  bishop[BLACK_QUEEN] = makeScore(10, 20);
  auto& queen = table[WHITE_QUEEN];
  queen[WHITE_KING] = makeScore(2, 4);
  queen[WHITE_ROOK] = makeScore(2, 4);
  queen[BLACK_ROOK] = makeScore(2, 5);
  queen[WHITE_KNIGHT] = makeScore(2, 4);
  queen[BLACK_KNIGHT] = makeScore(2, 5);
  queen[WHITE_BISHOP] = makeScore(2, 4);
  queen[BLACK_BISHOP] = makeScore(2, 5);
  queen[WHITE_PAWN] = makeScore(1, 2);
  return mirroredBlackRows(table);
}

// Base pairs by victim pawn, knight, bishop, rook, queen, scaled by 125/100.
struct ThreatPair {
  PieceCode attacker;
  PieceCode victim;
  int opening, endgame;
};
inline constexpr ThreatPair THREAT_PAIRS[] = {
    {WHITE_KNIGHT, BLACK_PAWN, 3, 4},   {WHITE_KNIGHT, BLACK_BISHOP, 4, 5}, {WHITE_KNIGHT, BLACK_ROOK, 8, 10},
    {WHITE_KNIGHT, BLACK_QUEEN, 8, 10}, {WHITE_BISHOP, BLACK_PAWN, 3, 4},   {WHITE_BISHOP, BLACK_KNIGHT, 5, 5},
    {WHITE_BISHOP, BLACK_ROOK, 8, 10},  {WHITE_BISHOP, BLACK_QUEEN, 8, 10}, {WHITE_ROOK, BLACK_PAWN, 2, 3},
    {WHITE_ROOK, BLACK_KNIGHT, 4, 5},   {WHITE_ROOK, BLACK_BISHOP, 4, 5},   {WHITE_ROOK, BLACK_QUEEN, 8, 10},
    {WHITE_QUEEN, BLACK_PAWN, 1, 1},    {WHITE_QUEEN, BLACK_KNIGHT, 2, 2},  {WHITE_QUEEN, BLACK_BISHOP, 2, 2},
    {WHITE_QUEEN, BLACK_ROOK, 2, 2},    {WHITE_PAWN, BLACK_KNIGHT, -5, -7}, {WHITE_PAWN, BLACK_BISHOP, -5, -7},
    {WHITE_PAWN, BLACK_ROOK, -8, -10},  {WHITE_PAWN, BLACK_QUEEN, -8, -10},
};

constexpr PieceInteractionTable buildThreatValue() {
  PieceInteractionTable table{};
  for (const ThreatPair& threat : THREAT_PAIRS)
    table[threat.attacker][threat.victim] = makeScore(threat.opening * 125 / 100, threat.endgame * 125 / 100);
  return mirroredBlackRows(table);
}

}  // namespace detail

// [slider][the one man between it and the enemy king]
inline constexpr PieceInteractionTable kingXrayValue = detail::buildKingXrayValue();
// [attacker][victim]
inline constexpr PieceInteractionTable threatValue = detail::buildThreatValue();

}  // namespace varnholt::evaluation
