// The UCI command loop: reads the GUI's commands line by line from standard input.
// initXboardModule sets the protocol defaults at the end of start-up.
#pragma once

namespace varnholt::protocol {

int initXboardModule();

// Runs until "quit" or the end of standard input, then returns 0.
int runUciLoop();

}  // namespace varnholt::protocol
