#include "search/threads.h"

#include <type_traits>

#include "search/hashtable.h"

namespace varnholt::search {

// Search threads may still run while the process ends after "quit": the slots must
// have no destructor that could pull state from under them.
static_assert(std::is_trivially_destructible_v<SearchContext>);

SearchContext threadSlots[MAX_THREADS];

namespace {

constexpr int SHARED_TABLE_SIZE_LOG2 = 18;

}  // namespace

void initCoordinationModule() {
  prepareHashTable(sharedHashTable, SHARED_TABLE_SIZE_LOG2);
  for (SearchContext& slot : threadSlots) storeRelaxed(slot.state, STATE_FINISHED);
}

}  // namespace varnholt::search
