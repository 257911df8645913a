// The message writers and the log file "varnholt.log" in the working directory.
#pragma once

namespace varnholt::protocol {

// Fills the letter tables and truncates the log file.
void initToolsModule();

}  // namespace varnholt::protocol
