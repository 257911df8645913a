#include "search/search.h"

namespace varnholt::search {

// Placeholder until the search is built.
int initSearchModule() { return 0; }

}  // namespace varnholt::search
