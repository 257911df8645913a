// The piece interaction tables: what a threat of one man on another is worth, and what
// a slider's x-ray through one man onto the enemy king is worth. Both are constants of
// the program, built at compile time, so the piece pass adds their values as immediates
// rather than loading them. Black rows are the White rows of the same kind with the
// columns' colours swapped.
#pragma once

#include <array>
#include <cstddef>

#include "board/types.h"

namespace varnholt::evaluation {

using PieceInteractionTable = std::array<std::array<PackedScore, 16>, 16>;

namespace detail {

constexpr PieceInteractionTable mirroredBlackRows(PieceInteractionTable table) {
  for (int kind = KING; kind <= QUEEN; kind += 2)
    for (int column = 0; column < 16; ++column) table[kind | 1][column ^ 1] = table[kind][column];
  return table;
}

// One listed value: what `from` earns against `to`, before scaling.
struct InteractionPair {
  PieceCode from;
  PieceCode to;
  int opening, endgame;
};

// The slider's x-ray through one man (the column) onto the enemy king.
inline constexpr InteractionPair KING_XRAY_PAIRS[] = {
    {WHITE_ROOK, WHITE_KING, 3, 5},     {WHITE_ROOK, WHITE_KNIGHT, 3, 5},     {WHITE_ROOK, BLACK_KNIGHT, 2, 5},
    {WHITE_ROOK, WHITE_BISHOP, 3, 5},   {WHITE_ROOK, BLACK_BISHOP, 2, 5},     {WHITE_ROOK, BLACK_PAWN, 2, 5},
    {WHITE_ROOK, BLACK_QUEEN, 10, 20},  {WHITE_BISHOP, WHITE_KING, 3, 5},     {WHITE_BISHOP, WHITE_ROOK, 3, 5},
    {WHITE_BISHOP, BLACK_ROOK, 15, 25}, {WHITE_BISHOP, WHITE_KNIGHT, 3, 5},   {WHITE_BISHOP, BLACK_KNIGHT, 2, 5},
    {WHITE_BISHOP, BLACK_BISHOP, 2, 5}, {WHITE_BISHOP, WHITE_PAWN, 3, 5},     {WHITE_BISHOP, BLACK_PAWN, 2, 5},
    {WHITE_BISHOP, BLACK_QUEEN, 10, 20}, {WHITE_QUEEN, WHITE_KING, 2, 4},     {WHITE_QUEEN, WHITE_ROOK, 2, 4},
    {WHITE_QUEEN, BLACK_ROOK, 2, 5},    {WHITE_QUEEN, WHITE_KNIGHT, 2, 4},    {WHITE_QUEEN, BLACK_KNIGHT, 2, 5},
    {WHITE_QUEEN, WHITE_BISHOP, 2, 4},  {WHITE_QUEEN, BLACK_BISHOP, 2, 5},    {WHITE_QUEEN, WHITE_PAWN, 1, 2},
};

// Attacker on victim, by victim pawn, knight, bishop, rook, queen; scaled by 125/100.
inline constexpr InteractionPair THREAT_PAIRS[] = {
    {WHITE_KNIGHT, BLACK_PAWN, 3, 4},   {WHITE_KNIGHT, BLACK_BISHOP, 4, 5}, {WHITE_KNIGHT, BLACK_ROOK, 8, 10},
    {WHITE_KNIGHT, BLACK_QUEEN, 8, 10}, {WHITE_BISHOP, BLACK_PAWN, 3, 4},   {WHITE_BISHOP, BLACK_KNIGHT, 5, 5},
    {WHITE_BISHOP, BLACK_ROOK, 8, 10},  {WHITE_BISHOP, BLACK_QUEEN, 8, 10}, {WHITE_ROOK, BLACK_PAWN, 2, 3},
    {WHITE_ROOK, BLACK_KNIGHT, 4, 5},   {WHITE_ROOK, BLACK_BISHOP, 4, 5},   {WHITE_ROOK, BLACK_QUEEN, 8, 10},
    {WHITE_QUEEN, BLACK_PAWN, 1, 1},    {WHITE_QUEEN, BLACK_KNIGHT, 2, 2},  {WHITE_QUEEN, BLACK_BISHOP, 2, 2},
    {WHITE_QUEEN, BLACK_ROOK, 2, 2},    {WHITE_PAWN, BLACK_KNIGHT, -5, -7}, {WHITE_PAWN, BLACK_BISHOP, -5, -7},
    {WHITE_PAWN, BLACK_ROOK, -8, -10},  {WHITE_PAWN, BLACK_QUEEN, -8, -10},
};

// White's rows from the listed pairs scaled by percent/100, Black's rows mirrored.
template <std::size_t Count>
constexpr PieceInteractionTable buildInteractionTable(const InteractionPair (&pairs)[Count], int percent) {
  PieceInteractionTable table{};
  for (const InteractionPair& pair : pairs)
    table[pair.from][pair.to] = makeScore(pair.opening * percent / 100, pair.endgame * percent / 100);
  return mirroredBlackRows(table);
}

}  // namespace detail

// [slider][the one man between it and the enemy king]
inline constexpr PieceInteractionTable kingXrayValue = detail::buildInteractionTable(detail::KING_XRAY_PAIRS, 100);
// [attacker][victim]
inline constexpr PieceInteractionTable threatValue = detail::buildInteractionTable(detail::THREAT_PAIRS, 125);

}  // namespace varnholt::evaluation
