#include "protocol/uci.h"

namespace varnholt::protocol {

// Placeholder until the protocol is built.
int initXboardModule() { return 0; }

}  // namespace varnholt::protocol
