// Input files of the batch modes and the endgame tables: opened only when they are
// regular files, so that a pipe, a device or a directory named by the user can neither
// stall the open nor feed a read that never ends. Holds no state.
#pragma once

#include <cstdio>

namespace varnholt::protocol {

// A binary read stream, or nullptr when the path does not name a readable regular file;
// notRegular (when given) is raised when the path was opened but is no regular file.
std::FILE* openRegularFile(const char* path, bool* notRegular = nullptr);

}  // namespace varnholt::protocol
