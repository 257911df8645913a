#include "search/threads.h"

namespace varnholt::search {

void initCoordinationModule() {}

}  // namespace varnholt::search
