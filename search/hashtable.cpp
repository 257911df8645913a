#include "search/hashtable.h"

namespace varnholt::search {

void initDefaultHashTable() {}

}  // namespace varnholt::search
