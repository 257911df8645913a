// The start-up sequence: every module's tables, built once, in the fixed order.
#pragma once

namespace varnholt::protocol {

void initAllModules();

}  // namespace varnholt::protocol
