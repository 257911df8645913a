#include "search/threads.h"

#include "search/hashtable.h"

namespace varnholt::search {

SearchContext threadSlots[MAX_THREADS];

namespace {

constexpr int SHARED_TABLE_SIZE_LOG2 = 18;

}  // namespace

void initCoordinationModule() {
  prepareHashTable(sharedHashTable, SHARED_TABLE_SIZE_LOG2);
  for (SearchContext& slot : threadSlots) storeRelaxed(slot.state, STATE_FINISHED);
}

}  // namespace varnholt::search
