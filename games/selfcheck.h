// The module self-check ("-m"): exercises each module's operations on fixed inputs.
#pragma once

namespace varnholt::games {

// 0 when every group passed, -1 at the first failing group.
int runModuleTests();

}  // namespace varnholt::games
