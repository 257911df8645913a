#include "protocol/log.h"

namespace varnholt::protocol {

void initToolsModule() {}

}  // namespace varnholt::protocol
