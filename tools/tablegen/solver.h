// The table generator's retrograde solver. A material's positions are states indexed
// by the White king's square (reduced by the board's symmetries), the other men's
// squares, the side to move and an en-passant flag; each state gets the value code of
// the table files. Materials reached by captures and promotions are solved first and
// kept in a TableSet.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tables/indextables.h"
#include "tools/tablegen/moves.h"

namespace varnholt::tablegen {

constexpr int8_t NO_VALUE_CODE = 127;  // a state that is no position
constexpr int8_t DRAW_CODE = 0;

struct SolvedTable {
  Material material;
  bool pawns;
  bool enPassantStates;
  int kingSquareCount;  // squares of the White king in the state space
  int kingSquares[32];
  int kingSlot[64];     // position of a square in kingSquares, -1 when outside
  uint64_t sideStride;  // states per side to move and flag
  uint64_t stateCount;
  // File codes: the mover mates in n moves: 127 - n; is mated in m moves: m - 126; 0 draw.
  std::vector<int8_t> code;
};

// Solved materials by name; a material's captures and promotions are solved with it.
struct TableSet {
  std::map<std::string, std::unique_ptr<SolvedTable>> tables;
  bool failed = false;  // a state could not be solved (reported on standard error)
};

// The solved table of a material in its named orientation (see needsColourSwap).
const SolvedTable& solveMaterial(TableSet& set, const Material& material);

// The state of squares in the space's order.
inline uint64_t rawState(const SolvedTable& table, const int* squares, Color toMove, int enPassant) {
  uint64_t rest = 0;
  for (int man = table.material.count - 1; man >= 1; --man) rest = rest * 64 + static_cast<uint64_t>(squares[man]);
  const uint64_t flags = static_cast<uint64_t>(toMove) + 2 * static_cast<uint64_t>(enPassant);
  return static_cast<uint64_t>(table.kingSlot[squares[WHITE]]) + table.kingSquareCount * rest + table.sideStride * flags;
}

// The state of a board, brought into the reduced space by the board's symmetries: the
// White king to files a-d, or without pawns into the triangle a1-d1-d4, where a king on
// the diagonal leaves the choice to the smaller of a board and its transpose.
inline uint64_t canonicalState(const SolvedTable& table, const Board& board) {
  const int count = table.material.count;
  int squares[MAX_MEN];
  if (table.pawns) {
    const int mirror = fileOf(board.square[WHITE]) > 3 ? 7 : 0;
    for (int man = 0; man < count; ++man) squares[man] = board.square[man] ^ mirror;
    return rawState(table, squares, board.toMove, board.enPassant);
  }
  const int mirror = tables::pawnlessMirror[board.square[WHITE]];
  const bool transpose = tables::kingTriangle[board.square[WHITE] ^ mirror] == 0;
  for (int man = 0; man < count; ++man) {
    squares[man] = board.square[man] ^ mirror;
    if (transpose) squares[man] = tables::transposeSquare[squares[man]];
  }
  uint64_t state = rawState(table, squares, board.toMove, board.enPassant);
  if (tables::offDiagonal[squares[WHITE]] == 0) {
    for (int man = 0; man < count; ++man) squares[man] = tables::transposeSquare[squares[man]];
    state = std::min(state, rawState(table, squares, board.toMove, board.enPassant));
  }
  return state;
}
// The board of a state (-1 squares for a state outside the space are not produced).
Board boardOfState(const SolvedTable& table, uint64_t state);

}  // namespace varnholt::tablegen
