// The UCI command loop.
#pragma once

namespace varnholt::protocol {

int initXboardModule();

}  // namespace varnholt::protocol
