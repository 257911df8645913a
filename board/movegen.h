// The move generators behind the MovePicker: captures and promotions (with the attack
// cache), quiet moves and checking moves keyed by history, and check evasions. Each
// works on the picker's lists for the picker's position. captureRank and promotionBonus
// are filled once by initMovegenerationModule (board/movepicker.cpp) and read-only after.
#pragma once

#include <algorithm>
#include <cstdint>

#include "board/bitboard.h"
#include "board/move.h"
#include "board/movelist.h"
#include "board/position.h"
#include "board/types.h"

namespace varnholt::board {

// Written only by initMovegenerationModule.
extern int32_t captureRank[16];     // pawn 1 .. king 6, both colours; 0 for codes 0-3
extern int32_t promotionBonus[16];  // queen 4000, rook -27996, bishop -27997, knight -27998

// Captures and promotions (captures.cpp). Both reset cursor, deferredCount and listCount;
// the caching one leaves out the hash move and appends each piece's and the king's target
// set to the attack cache; the plain one, for the quiescence plan, has no hash move to
// leave out.
void generateCapturesAndAttacks(MovePicker& picker);
void generateCaptures(MovePicker& picker);
// One capture per target square, inserted in key order.
void addCaptures(MovePicker& picker, const Position& position, Square origin, Bitboard targets);
// Per target square: the queen promotion into moveList, the others into deferredList.
void addPromotions(MovePicker& picker, Square origin, Bitboard targets);
// Drops the first moveList entry naming the same move; nothing when there is none.
void removeMoveFromList(MovePicker& picker, Move move);
// promotionBonus[promotion] + 6 x captureRank of the man on square.
int getCaptureOrderValue(const int32_t board[64], Square square, int promotion);

// The offset, within a piece's history block, of this position's sub-block: each side's
// pieces other than king and pawns, counted up to 7. Inline, as the history look-ups
// run for every quiet move and evasion.
inline int historyCountBlock(const Position& position) {
  int white = std::min(position.numberOfPieces[WHITE] - position.numberOfPawns[WHITE] - 1, 7);
  int black = std::min(position.numberOfPieces[BLACK] - position.numberOfPawns[BLACK] - 1, 7);
  return 64 * white + 512 * black;
}

// Index of the move's history counter: target, piece block, piece counts of both sides.
inline int getHistoryIndex(Move move, const Position& position) {
  return getMoveTo(move) + historyPieceOffset[position.board[getMoveFrom(move)]] + historyCountBlock(position);
}
// Quiet moves, quiet checks and quiet evasions are keyed by their history counter minus
// this, so that every one sorts behind the captures.
constexpr int HISTORY_KEY_OFFSET = 24000;
// The history key: the move's counter minus HISTORY_KEY_OFFSET.
inline int getHistoryOrderValue(const Position& position, const MovePicker& picker, Move move) {
  return picker.historyTable[getHistoryIndex(move, position)] - HISTORY_KEY_OFFSET;
}

// Quiet and checking moves (quiets.cpp, checks.cpp); both need the attack cache of a
// capture stage of the same picker.
void generateQuietMoves(MovePicker& picker);
// Checking moves; withCaptures 0 allows only empty targets, 1 also enemy men.
void generateChecks(MovePicker& picker, int withCaptures);

// Check evasions (evasions.cpp): king moves, captures and blocks, sorted once.
void generateEvasions(MovePicker& picker);
// The men of color that can step onto square were it empty (pawns by pushing).
Bitboard piecesReachingSquare(const Position& position, Square square, Color color);

// Sorted insertion shared by the generators: after the last entry whose key is greater
// than or equal to the new one, so equal keys keep generation order. Both return the new
// count. The scan runs from the end, moving each smaller entry up as it passes: the
// capture lists are short, and moving a few entries in place costs less than a call to
// move memory.
inline int insertByScan(Move* list, int count, Move entry) {
  const int key = getMoveKey(entry);
  int at = count;
  while (at > 0 && getMoveKey(list[at - 1]) < key) {
    list[at] = list[at - 1];
    --at;
  }
  list[at] = entry;
  return count + 1;
}
inline int insertByBisection(Move* list, int count, Move entry) {
  int key = getMoveKey(entry);
  // Equal history keys are the rule, so most entries belong at the end.
  if (count == 0 || getMoveKey(list[count - 1]) >= key) {
    list[count] = entry;
    return count + 1;
  }
  // The halving steps depend on count alone and each picks its half by a mask, not a
  // branch: history keys are close to random, so a branch on each comparison mispredicts.
  int base = 0;
  for (int length = count; length > 1;) {
    const int half = length >> 1;
    base += half & -static_cast<int>(getMoveKey(list[base + half]) >= key);
    length -= half;
  }
  const int low = base + static_cast<int>(getMoveKey(list[base]) >= key);
  for (int i = count; i > low; --i) list[i] = list[i - 1];
  list[low] = entry;
  return count + 1;
}

}  // namespace varnholt::board
