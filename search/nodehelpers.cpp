/*
 * Keeps the per-ply records of the searches: the static evaluation, the two killer moves and the
 * best line built up from child to parent.
 */
#include "evaluation/evaluation.h"
#include "search/search.h"

namespace varnholt::search {

int computeStaticEval(SearchContext& context, int ply) {
  PlyRecord& record = context.plyRecords[ply];
  int32_t threatMargin;
  // The call also delivers a threat margin, which is dropped here.
  record.evalValue = evaluation::evaluateThroughCache(context.position, context.evalCache, context.pawnCache,
                                                      context.shelterCache, threatMargin);
  record.evalValid = 1;
  return record.evalValue;
}

void updateKillerMoves(PlyRecord& plyRecord, uint32_t killer) {
  // Without this test a repeated killer would fill both slots. With A and B stored, A changes
  // nothing, while C leaves C and A.
  if (plyRecord.killers[0] == killer) return;
  plyRecord.killers[1] = plyRecord.killers[0];
  plyRecord.killers[0] = killer;
}

void prependMoveToPv(const PvLine& childLine, PvLine& line, Move move) {
  line.moves[0] = static_cast<uint16_t>(move);
  // A line never outgrows its record: the searches stop making moves at ply 64.
  int length = childLine.length < MAX_PLY - 1 ? childLine.length : MAX_PLY - 1;
  for (int i = 0; i < length; ++i) line.moves[i + 1] = childLine.moves[i];
  line.length = length + 1;
}

}  // namespace varnholt::search
