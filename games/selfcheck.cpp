#include "games/selfcheck.h"

namespace varnholt::games {

// No groups are exercised yet.
int runModuleTests() { return 0; }

}  // namespace varnholt::games
