/*
 * Readies a SearchContext for a search, either from a parsed FEN or from the position it already
 * holds; clearing the history table is a separate call.
 */
#include "search/context.h"

#include <cstring>

#include "board/fen.h"
#include "board/position.h"

namespace varnholt::search {

namespace {

// Plies 64 and 65 keep their killers: only the node searches below ply 64 set them.
constexpr int KILLER_CLEARED_PLIES = 64;

void prepareContextFields(SearchContext& context) {
  storeRelaxed(context.nodeCount, uint64_t{0});
  // Replaces whatever table was set before, so a caller that wants another one must assign it
  // afterwards.
  context.hashTable = &defaultHashTable;
  context.drawScore[WHITE] = 0;
  context.drawScore[BLACK] = 0;
  for (int ply = 0; ply < KILLER_CLEARED_PLIES; ++ply) {
    for (uint32_t& killer : context.plyRecords[ply].killers) killer = NO_MOVE;
  }
}

}  // namespace

int setUpRootPosition(SearchContext& context, const char* fen) {
  Position position;
  if (!board::readSearchableFen(fen, position)) return 0;
  setContextPosition(context, position);
  prepareContextFields(context);
  return 1;
}

void setContextPosition(SearchContext& context, const Position& position) {
  VARNHOLT_CHECK_DERIVED_STATE(position);
  context.ply = 0;
  context.position = position;
  context.rootPosition = context.position;
}

// Works on the position already in the context and, unlike setContextPosition, leaves ply and
// rootPosition alone.
void initSearchContext(SearchContext& context) {
  board::derivePositionState(context.position);
  prepareContextFields(context);
}

void clearHistoryTable(SearchContext& context) {
  // historyTable is a pointer, so the size comes from the element count; its own sizeof would
  // cover only a few bytes.
  std::memset(context.historyTable, 0, HISTORY_TABLE_SIZE * sizeof context.historyTable[0]);
}

}  // namespace varnholt::search
